#pragma once

#include "common/datafolder.h"
#include "app/provisioning.h"
#include "records/datastore.h"
#include "db/sqlexec.h"
#include "testdatabase.h"

#include <QBuffer>
#include <QImage>
#include "commandrun.h"
#include <QTemporaryDir>

// A data folder as first start leaves it, with one case record whose every printed field is filled
// and, once `storeResultSet` ran, a result set received from the analyzer fixture.
struct ReportFolder
{
    QTemporaryDir dir;
    cbc::DataFolder folder{dir.path()};
    QString recordNo;

    using Run = CommandRun;

    ReportFolder()
    {
        TestDatabase::empty();
        cbc::provisionDataFolder(folder, spec());
        cbc::DataStore store(spec());
        QSqlQuery q = cbc::execSql(
            store.database(),
            QStringLiteral("INSERT INTO x (name, sex, age, keshi, jianchayisheng, chaoshenghao, \"PatientID\", blh, yongyao) "
                           "VALUES ('白血明', '男', '45岁', '内科', '李民', '12床', 'J2026001', 'B778899', '静脉血') "
                           "RETURNING no"));
        q.next();
        recordNo = q.value(0).toString();
        cbc::execSql(store.database(),
                     QStringLiteral("UPDATE reportname SET hospital = '测试人民医院', reportname = '血常规检验报告单'"));
    }

    cbc::ConnectionSpec spec() const { return TestDatabase::spec(folder); }

    static Run cbcdesk(const QStringList &arguments)
    {
        // The verb comes first; the database options may follow it anywhere.
        return runCbcdesk(arguments + TestDatabase::arguments());
    }

    // Stores the analyzer fixture's result set under the case record, as the analyzer's line would.
    void storeResultSet() const
    {
        const Run run = cbcdesk({QStringLiteral("replay"), QStringLiteral("--data-dir"), dir.path(),
                                 QStringLiteral("--record"), recordNo, QStringLiteral(CBCDESK_IMPORT_FIXTURES "/transmission.bin")});
        if (run.status != 0)
            qFatal("replay failed: %s", qPrintable(run.out + run.err));
    }

    Run report(const QStringList &arguments) const
    {
        return cbcdesk(QStringList{QStringLiteral("report"), QStringLiteral("--data-dir"), dir.path()} + arguments);
    }

    void setLogo() const
    {
        QImage logo(120, 80, QImage::Format_RGB32);
        logo.fill(QColor(200, 30, 30));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        logo.save(&buffer, "PNG");
        cbc::DataStore store(spec());
        cbc::execSql(store.database(), QStringLiteral("UPDATE reportname SET icon = :icon"), {{QStringLiteral(":icon"), png}});
    }

    QString path(const QString &name) const { return dir.filePath(name); }
};
