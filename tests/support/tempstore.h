#pragma once

#include "app/station/catalogueranges.h"
#include "records/datastore.h"
#include "db/sqlexec.h"
#include "testdatabase.h"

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
        TestDatabase::empty();
        cbc::DataStore::createDatabase(connection(), cbc::catalogueRanges());
        store = std::make_unique<cbc::DataStore>(connection());
    }

    cbc::ConnectionSpec connection() const { return TestDatabase::spec(file); }
};
