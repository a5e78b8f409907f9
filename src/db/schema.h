#pragma once

#include "db/connection.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

namespace cbc {

// One reference-range row of mb: a parameter code and its lower and upper bound texts.
struct RangeRow
{
    QString code;  // bioati
    QString lower; // vv
    QString upper; // max
};

// The schema carries a version number; each version has one upgrade step, so a database made by an
// older build is brought up to date when it is opened, never recreated.
class Schema
{
public:
    static int currentVersion();
    // Version recorded in the database; 0 for a database without our tables.
    static int version(const QSqlDatabase &db);
    // Runs every missing upgrade step in one transaction. Throws cbc::Error with the database's text.
    static void upgrade(QSqlDatabase &db);
    // Makes an empty database current and stores the reference ranges, in their order, in one
    // transaction. Throws cbc::Error with the database's text.
    static void create(QSqlDatabase &db, const QList<RangeRow> &ranges);
    // Quotes an identifier for both SQLite and PostgreSQL (column names hold Chinese text, blanks, brackets).
    static QString quote(const QString &identifier);
    static QString defaultMarkerPrefix();

    // "<where> 不是本程序的数据库"
    static QString notOursText(const QString &where);
    // The tables and columns the program works with that the database lacks, as "表 mb" and
    // "表 shuju 的列 RBC"; empty when all are there.
    static QStringList missingParts(const QSqlDatabase &db);
    // Throws cbc::Error when the database is not one of ours or lacks a table or column the program
    // uses, naming what is missing. Reads only.
    static void refuseIfNotWhole(const QSqlDatabase &db, const QString &where);
};

// Whether the database of spec holds our tables: the SQLite file exists, or the server's database
// carries the schema. Throws cbc::Error with the driver's text when the server cannot be reached.
bool databaseExists(const ConnectionSpec &spec);

} // namespace cbc
