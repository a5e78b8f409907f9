#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace cbc {

// The CSV text the tables an administrator keeps in files are written in: UTF-8, fields separated by
// commas, a field quoted ("..." with "" for a quote) when it holds a comma, a quote or a line break.

// A field as written into a line.
QString csvField(const QString &field);

// One record of a file and the line it starts on (1-based).
struct CsvRecord
{
    int line = 0;
    QStringList fields;
};

// The records of a whole file, blank lines skipped; a quoted field may hold commas, quotes and line
// breaks. Throws cbc::Error naming the line when a quote is left open.
QList<CsvRecord> csvRecords(const QString &text);

// The bytes of a file as text: a leading byte-order mark is dropped; throws cbc::Error when the file
// is not UTF-8.
QString csvText(const QByteArray &bytes);

// The records after a header that must begin with `header` (columns after it are kept out, a source
// or a comment), each with at least as many fields, trimmed and cut to the header's width. Throws
// cbc::Error naming the line of the first record that is wrong.
QList<CsvRecord> csvTable(const QByteArray &bytes, const QStringList &header);

// Throws cbc::Error "第 N 行：reason".
[[noreturn]] void refuseCsvLine(int line, const QString &reason);

} // namespace cbc
