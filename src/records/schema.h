#pragma once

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
};

} // namespace cbc
