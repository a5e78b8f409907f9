/*
 * Stores a laid-out report in a binary format of its own and reads it back, and extracts a page's
 * text in reading order. The stream starts with a magic number, a format version, the page size
 * and a page count, and then gives each page as a primitive count followed by that many
 * primitives. The write and read operators must list fields in the same order. `loadFile` reports
 * any failure from `load` as "not a report" naming the file, and `saveFile` builds the bytes in
 * memory before handing them to the durable writer.
 */
#include "report/preparedreport.h"
#include "common/fileerrors.h"

#include "common/durablefile.h"
#include "common/error.h"

#include <QDataStream>
#include <QDir>
#include <QBuffer>
#include <QFile>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace cbc {

namespace {

constexpr quint32 kMagic = 0x43425250; // "CBRP"
constexpr quint32 kFormatVersion = 1;

QDataStream &operator<<(QDataStream &out, const FontSpec &font)
{
    return out << font.family << font.pixelSize << font.bold;
}

QDataStream &operator>>(QDataStream &in, FontSpec &font)
{
    return in >> font.family >> font.pixelSize >> font.bold;
}

QDataStream &operator<<(QDataStream &out, const PagePrimitive &p)
{
    // The enum and the alignment flags are written as int; operator>> reads them back as int in
    // this same field order.
    return out << int(p.kind) << p.objectName << p.rect << p.line << p.text << p.font << int(p.alignment) << p.image
               << p.penWidth << p.color << p.blend;
}

QDataStream &operator>>(QDataStream &in, PagePrimitive &p)
{
    int kind = 0;
    int alignment = 0;
    in >> kind >> p.objectName >> p.rect >> p.line >> p.text >> p.font >> alignment >> p.image >> p.penWidth >> p.color
        >> p.blend;
    // A kind outside the enum marks the stream corrupt, so `load` throws instead of returning a
    // primitive it cannot draw.
    if (kind < int(PagePrimitive::Kind::Text) || kind > int(PagePrimitive::Kind::ShadedRectangle))
        in.setStatus(QDataStream::ReadCorruptData);
    p.kind = PagePrimitive::Kind(kind);
    p.alignment = Qt::Alignment(alignment);
    return in;
}

Error notAReport(const QString &path)
{
    return Error(u"%1 不是本程序保存的报表"_s.arg(QDir::toNativeSeparators(path)));
}

} // namespace

QString PreparedReport::pageText(int page) const
{
    QList<const PagePrimitive *> texts;
    for (const PagePrimitive &p : pages.value(page).primitives) {
        if (p.kind == PagePrimitive::Kind::Text && !p.text.isEmpty())
            texts << &p;
    }
    std::stable_sort(texts.begin(), texts.end(), [](const PagePrimitive *a, const PagePrimitive *b) {
        // Texts whose boxes start within a few units of each other stand on one line.
        if (std::abs(a->rect.top() - b->rect.top()) > 6)
            return a->rect.top() < b->rect.top();
        return a->rect.left() < b->rect.left();
    });
    QString result;
    const PagePrimitive *previous = nullptr;
    for (const PagePrimitive *p : texts) {
        if (previous)
            result += std::abs(p->rect.top() - previous->rect.top()) > 6 ? u'\n' : u'\t';
        result += p->text.trimmed();
        previous = p;
    }
    return result;
}

void PreparedReport::save(QIODevice &device) const
{
    QDataStream out(&device);
    // A fixed stream version keeps the encoding of QImage, QColor and the other Qt types the same
    // whatever Qt version runs the program.
    out.setVersion(QDataStream::Qt_6_4);
    out << kMagic << kFormatVersion << pageSize << qint32(pages.size());
    for (const ReportPage &page : pages) {
        out << qint32(page.primitives.size());
        for (const PagePrimitive &p : page.primitives)
            out << p;
    }
}

PreparedReport PreparedReport::load(QIODevice &device)
{
    QDataStream in(&device);
    in.setVersion(QDataStream::Qt_6_4);
    quint32 magic = 0;
    quint32 version = 0;
    PreparedReport report;
    qint32 pageCount = 0;
    in >> magic >> version >> report.pageSize >> pageCount;
    // The header is checked before any page is read; a negative page count is rejected here too.
    if (in.status() != QDataStream::Ok || magic != kMagic || version != kFormatVersion || pageCount < 0)
        throw Error(u"不是本程序保存的报表"_s);
    // The loops stop at the first read failure, and the check after them turns that failure into
    // an error.
    for (qint32 n = 0; n < pageCount && in.status() == QDataStream::Ok; ++n) {
        qint32 count = 0;
        in >> count;
        ReportPage page;
        for (qint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
            PagePrimitive p;
            in >> p;
            page.primitives << p;
        }
        report.pages << page;
    }
    if (in.status() != QDataStream::Ok)
        throw Error(u"报表文件已损坏"_s);
    return report;
}

void PreparedReport::saveFile(const QString &path) const
{
    QBuffer bytes;
    // Writing into memory first means the durable writer gets the whole file at once.
    bytes.open(QIODevice::WriteOnly);
    save(bytes);
    try {
        writeFileDurably(path, bytes.data());
    } catch (const Error &e) {
        throw Error(u"无法写入 %1"_s.arg(e.text()));
    }
}

PreparedReport PreparedReport::loadFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(u"无法读取 %1：%2"_s.arg(QDir::toNativeSeparators(path), fileErrorText(file)));
    try {
        return load(file);
    } catch (const Error &) {
        // Both load messages are replaced by one that names the file.
        throw notAReport(path);
    }
}

} // namespace cbc
