#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace cbc {

class Database;

// A table as CSV for a spreadsheet: UTF-8 with a byte-order mark (so Chinese opens as such), lines
// ended by CR LF, a field quoted when it holds a comma, a quote or a line break.
QByteArray csvDocument(const QStringList &header, const QList<QStringList> &lines);

// Writes the result sets and items of the case records into path, durably; returns the number of
// item lines. Throws cbc::Error naming the file when it cannot be written.
int exportResultsCsv(Database &db, const QList<qint64> &caseRecordNos, const QString &path);

} // namespace cbc
