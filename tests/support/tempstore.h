#pragma once

#include "app/station/catalogueranges.h"
#include "records/datastore.h"
#include "records/sqlexec.h"

#include <QTemporaryDir>
#include <memory>

// A fresh database with the data store opened on it: an SQLite file in a temporary folder, or, when
// CBCDESK_TEST_POSTGRES holds postgresql://user@host/db, that server's database emptied first.
struct TempStore
{
    QTemporaryDir dir;
    QString file;
    std::unique_ptr<cbc::DataStore> store;

    TempStore()
        : file(dir.path() + QStringLiteral("/main.db"))
    {
        const cbc::ConnectionSpec spec = connection();
        if (spec.kind == cbc::ConnectionSpec::Kind::Postgres)
            emptyServerDatabase(spec);
        cbc::DataStore::createDatabase(spec, cbc::catalogueRanges());
        store = std::make_unique<cbc::DataStore>(spec);
    }

    cbc::ConnectionSpec connection() const
    {
        const QString url = qEnvironmentVariable("CBCDESK_TEST_POSTGRES");
        return url.isEmpty() ? cbc::ConnectionSpec::sqlite(file) : cbc::ConnectionSpec::fromUrl(url);
    }

private:
    static void emptyServerDatabase(const cbc::ConnectionSpec &spec)
    {
        const QString name = cbc::openConnection(spec, QStringLiteral("tempstore-reset"), true);
        {
            QSqlDatabase db = QSqlDatabase::database(name);
            cbc::execSql(db, QStringLiteral("DROP SCHEMA public CASCADE"));
            cbc::execSql(db, QStringLiteral("CREATE SCHEMA public"));
        }
        cbc::closeConnection(name);
    }
};
