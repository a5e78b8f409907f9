#pragma once

#include <QByteArray>
#include <QSqlRecord>
#include <QVariant>

class QSqlQuery;

namespace cbc {

// One row of a list, held as a few bytes: a tag per column and the texts as UTF-8. A case record
// has some 75 columns of which most are empty; as a QSqlRecord it would cost kilobytes.
namespace packedrow {

QByteArray fromQuery(const QSqlQuery &query, int columns);
QByteArray fromRecord(const QSqlRecord &record);
// An empty row (one a list still counts but the database no longer holds) reads as empty fields.
QVariant value(const QByteArray &row, int column);
// The row as a record shaped like the statement's columns.
QSqlRecord toRecord(const QByteArray &row, const QSqlRecord &columns);

} // namespace packedrow

} // namespace cbc
