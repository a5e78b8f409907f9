/*
 * Packs the values of one row into a byte array and reads them back. Each column is a one-byte
 * tag, followed by a length and its bytes for text and streamed values, or by 8 raw bytes for
 * numbers. Reading walks the columns in order with step, so fetching one column first skips over
 * every column before it.
 */
#include "db/packedrow.h"

#include <QDataStream>
#include <QIODevice>
#include <QSqlQuery>
#include <cstring>

namespace cbc::packedrow {

namespace {

enum Tag : char { Null, Text, Integer, Real, Other };

// Seven bits a byte, low bits first, with the high bit set while more bytes follow: 300 is written
// as 0xAC, 0x02, and 0 as a single zero byte.
void appendLength(QByteArray &row, quint32 length)
{
    // Seven bits a byte: a short text costs one byte of length.
    do {
        char byte = char(length & 0x7f);
        length >>= 7;
        if (length)
            byte = char(byte | 0x80);
        row.append(byte);
    } while (length);
}

quint32 readLength(const char *&at)
{
    quint32 length = 0;
    int shift = 0;
    for (;;) {
        const auto byte = quint8(*at++);
        length |= quint32(byte & 0x7f) << shift;
        if (!(byte & 0x80))
            return length;
        shift += 7;
    }
}

template<typename T>
void appendPlain(QByteArray &row, Tag tag, T value)
{
    // The value's bytes are copied in the machine's own byte order, so one number costs 9 bytes.
    row.append(char(tag));
    row.append(reinterpret_cast<const char *>(&value), sizeof value);
}

void append(QByteArray &row, const QVariant &value)
{
    // A null of any type costs one byte, so the many empty columns stay small.
    if (value.isNull()) {
        row.append(char(Null));
        return;
    }
    switch (value.typeId()) {
    case QMetaType::QString: {
        const QByteArray utf8 = value.toString().toUtf8();
        row.append(char(Text));
        appendLength(row, quint32(utf8.size()));
        row.append(utf8);
        return;
    }
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
        // Int, UInt and LongLong all widen to 64 bits and read back as qlonglong.
        appendPlain(row, Integer, value.toLongLong());
        return;
    case QMetaType::Double:
        appendPlain(row, Real, value.toDouble());
        return;
    // Any other type, such as a date or bytes, is streamed with QDataStream behind a length.
    default: {
        QByteArray streamed;
        QDataStream out(&streamed, QIODevice::WriteOnly);
        out << value;
        row.append(char(Other));
        appendLength(row, quint32(streamed.size()));
        row.append(streamed);
    }
    }
}

// Steps over one column; returns its value when asked to.
QVariant step(const char *&at, bool decode)
{
    const Tag tag = Tag(*at++);
    switch (tag) {
    case Null:
        return {};
    case Text: {
        const quint32 length = readLength(at);
        const char *text = at;
        at += length;
        // With decode false, the pointer still moves past the column but no value is built; for
        // Other, nothing is streamed in.
        return decode ? QVariant(QString::fromUtf8(text, qsizetype(length))) : QVariant();
    }
    case Integer: {
        qlonglong value;
        std::memcpy(&value, at, sizeof value);
        at += sizeof value;
        return decode ? QVariant(value) : QVariant();
    }
    case Real: {
        double value;
        std::memcpy(&value, at, sizeof value);
        at += sizeof value;
        return decode ? QVariant(value) : QVariant();
    }
    case Other: {
        const quint32 length = readLength(at);
        QVariant value;
        if (decode) {
            QDataStream in(QByteArray::fromRawData(at, qsizetype(length)));
            in >> value;
        }
        at += length;
        return value;
    }
    }
    return {};
}

} // namespace

QByteArray fromQuery(const QSqlQuery &query, int columns)
{
    QByteArray row;
    for (int i = 0; i < columns; ++i)
        append(row, query.value(i));
    // Drops spare capacity, because many packed rows are held at once.
    row.squeeze();
    return row;
}

QByteArray fromRecord(const QSqlRecord &record)
{
    QByteArray row;
    for (int i = 0; i < record.count(); ++i)
        append(row, record.value(i));
    row.squeeze();
    return row;
}

QVariant value(const QByteArray &row, int column)
{
    if (row.isEmpty())
        return {}; // a row no longer stored: every field empty
    const char *at = row.constData();
    // Skipping is linear, so a later column costs a walk over every column before it.
    for (int i = 0; i < column; ++i)
        step(at, false);
    return step(at, true);
}

QSqlRecord toRecord(const QByteArray &row, const QSqlRecord &columns)
{
    QSqlRecord record = columns;
    const char *at = row.constData();
    for (int i = 0; i < record.count(); ++i) {
        // An empty row sets every field null and never moves the pointer.
        if (row.isEmpty())
            record.setNull(i);
        else
            record.setValue(i, step(at, true));
    }
    return record;
}

} // namespace cbc::packedrow
