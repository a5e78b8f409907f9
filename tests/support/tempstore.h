#pragma once

#include "records/datamodule.h"

#include <QTemporaryDir>
#include <memory>

// A fresh SQLite database in a temporary folder, with the data store opened on it.
struct TempStore
{
    QTemporaryDir dir;
    QString file;
    std::unique_ptr<cbc::TDataModule4> store;

    TempStore()
        : file(dir.path() + QStringLiteral("/main.db"))
    {
        cbc::TDataModule4::createDatabase(cbc::ConnectionSpec::sqlite(file));
        store = std::make_unique<cbc::TDataModule4>(cbc::ConnectionSpec::sqlite(file));
    }
};
