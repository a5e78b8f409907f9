/*
 * Converts the logo between a QImage and the bytes kept in the settings row, and takes a picture
 * from a clipboard paste.
 */
#include "settings/logopicture.h"

#include <QBuffer>
#include <QImageReader>
#include <QMimeData>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace cbc {

QByteArray logoFieldValue(const QImage &picture)
{
    // A null picture is stored as empty bytes, which logoFromField reads back as no logo.
    if (picture.isNull())
        return {};
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return png;
}

QImage logoFromField(const QVariant &value)
{
    const QByteArray bytes = value.toByteArray();
    return bytes.isEmpty() ? QImage() : QImage::fromData(bytes);
}

QImage pictureFromClipboard(const QMimeData *data)
{
    if (!data)
        return {};
    if (data->hasImage()) {
        const QImage bitmap = qvariant_cast<QImage>(data->imageData());
        if (!bitmap.isNull())
            return bitmap;
    }
    // Image formats are tried in the clipboard's own order, skipping data Qt cannot decode. After
    // them come local files only, and remote URLs are ignored.
    for (const QString &format : data->formats()) {
        if (!format.startsWith(u"image/"_s))
            continue;
        const QImage picture = QImage::fromData(data->data(format));
        if (!picture.isNull())
            return picture;
    }
    for (const QUrl &url : data->urls()) {
        if (!url.isLocalFile())
            continue;
        QImageReader reader(url.toLocalFile());
        const QImage picture = reader.read();
        if (!picture.isNull())
            return picture;
    }
    return {};
}

} // namespace cbc
