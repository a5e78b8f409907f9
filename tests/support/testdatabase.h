#pragma once

#include "common/datafolder.h"
#include "db/connection.h"
#include "db/sqlexec.h"

#include <QStringList>

// The database a test works on: an SQLite file, or, in a _postgres run (ctest sets
// CBCDESK_TEST_POSTGRES to postgresql://user@host:port/db, the password in a private pgpass file),
// that server database.
struct TestDatabase
{
    static QString serverUrl() { return qEnvironmentVariable("CBCDESK_TEST_POSTGRES"); }
    static bool onServer() { return !serverUrl().isEmpty(); }

    // The server database, or the given SQLite file.
    static cbc::ConnectionSpec spec(const QString &sqliteFile)
    {
        return onServer() ? cbc::ConnectionSpec::fromUrl(serverUrl()) : cbc::ConnectionSpec::sqlite(sqliteFile);
    }
    static cbc::ConnectionSpec spec(const cbc::DataFolder &folder) { return spec(folder.databaseFile()); }

    // What a cbcdesk command line adds to work on the same database as the test.
    static QStringList arguments()
    {
        return onServer() ? QStringList{QStringLiteral("--database"), serverUrl()} : QStringList{};
    }

    // A fresh start: the server database without any table. SQLite files start fresh anyway.
    static void empty()
    {
        if (!onServer())
            return;
        const QString name = cbc::openConnection(spec(QString()), QStringLiteral("testdatabase-reset"), true);
        {
            QSqlDatabase db = QSqlDatabase::database(name);
            cbc::execSql(db, QStringLiteral("SET client_min_messages = warning"));
            cbc::execSql(db, QStringLiteral("DROP SCHEMA public CASCADE"));
            cbc::execSql(db, QStringLiteral("CREATE SCHEMA public"));
        }
        cbc::closeConnection(name);
    }
};
