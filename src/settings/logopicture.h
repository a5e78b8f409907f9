#pragma once

#include <QByteArray>
#include <QImage>
#include <QVariant>

class QMimeData;

namespace cbc {

// The logo as the settings row keeps it in icon: PNG bytes, or nothing when there is no logo.
QByteArray logoFieldValue(const QImage &picture);

// The logo of an icon value: PNG, or any other picture format Qt reads (a logo stored by an earlier
// installation as a bitmap still shows). A null image when the field holds nothing or no picture.
QImage logoFromField(const QVariant &value);

// The picture a paste takes: a bitmap on the clipboard first, else any picture format Qt reads, else
// a picture file copied in a file manager. A null image when the clipboard holds no picture.
QImage pictureFromClipboard(const QMimeData *data);

} // namespace cbc
