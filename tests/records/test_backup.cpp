#include "caserecords.h"
#include "app/station/catalogueranges.h"
#include "app/station/sqlresultstore.h"
#include "common/datafolder.h"
#include "common/error.h"
#include "maintenance/backupnames.h"
#include "maintenance/databasebackup.h"
#include "maintenance/databasecheck.h"
#include "db/databasefiles.h"
#include "maintenance/databaserestore.h"
#include "maintenance/databaseuselock.h"
#include "records/datastore.h"
#include "db/sqlexec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <atomic>

using namespace Qt::StringLiterals;

namespace {

// A data folder with a database of ours, and a writer on it.
struct Lab
{
    QTemporaryDir dir;
    cbc::DataFolder folder{dir.path()};

    Lab()
    {
        QDir().mkpath(dir.path() + u"/shuju"_s);
        cbc::DataStore::createDatabase(cbc::ConnectionSpec::sqlite(folder.databaseFile()), cbc::catalogueRanges());
    }

    // One result set with its 20 items in one transaction, as the import's last stage stores them.
    static void storeResultSet(const QSqlDatabase &db, const QString &sampleId)
    {
        cbc::Transaction transaction(db);
        QSqlQuery set = cbc::execSql(db, u"INSERT INTO shuju (hao, RBC, PLT, WBC, id2) VALUES ('1', :h, :h, :h, :s)"_s,
                                     {{u":h"_s, QString(600, u'A')}, {u":s"_s, sampleId}});
        const QString id = set.lastInsertId().toString();
        for (int k = 0; k < 20; ++k)
            cbc::execSql(db, u"INSERT INTO bl_suju (hao, name, jiegou) VALUES (:id, 'WBC', '5.0')"_s, {{u":id"_s, id}});
        transaction.commit();
    }

    int count(const QString &file, const QString &statement) const
    {
        int result = -1;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"count"_s);
            db.setDatabaseName(file);
            if (db.open())
                result = caserecords::countOf(db, statement);
            db.close();
        }
        QSqlDatabase::removeDatabase(u"count"_s);
        return result;
    }
};

const QString kWithoutItems = u"SELECT count(*) FROM shuju s WHERE NOT EXISTS "
                              "(SELECT 1 FROM bl_suju b WHERE b.hao = CAST(s.id AS TEXT))"_s;

void damage(const QString &file)
{
    // Overwrite the pages after the first: the header still says SQLite, the tables are garbage.
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.size() > 8192);
    f.seek(4096);
    f.write(QByteArray(f.size() - 4096, '\x5a'));
}

} // namespace

class TestBackup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!qEnvironmentVariableIsEmpty("CBCDESK_TEST_POSTGRES"))
            QSKIP("backups, checks and restores work on the SQLite file; a server keeps its own copies");
    }

    void thinningKeepsSevenDailyAndTwelveMonthly_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("thinned");
        QStringList days;
        for (int d = 1; d <= 9; ++d)
            days << u"main-202612%1-080000.db"_s.arg(d, 2, 10, QChar(u'0'));
        // Nine days of December: the last seven stay; December's monthly copy is its newest, the 9th, so
        // the 1st and the 2nd go.
        QTest::newRow("nine days of one month") << days << QStringList{days[0], days[1]};

        QStringList monthly;
        for (int m = 1; m <= 12; ++m)
            monthly << cbc::backupFileName(QDateTime(QDate(2025, m, 15), QTime(9, 0)));
        monthly << u"main-20260115-090000.db"_s;
        // Thirteen months with one copy each: the seven newest are daily copies too, the twelve
        // newest months stay, January 2025 goes.
        QTest::newRow("thirteen months") << monthly << QStringList{monthly[0]};

        QTest::newRow("older copy of the same day")
            << QStringList{u"main-20261201-080000.db"_s, u"main-20261201-170000.db"_s}
            << QStringList{u"main-20261201-080000.db"_s};
        QTest::newRow("other files are never touched")
            << QStringList{u"notes.txt"_s, u"main-20261201-080000.db.part"_s, u"main.db"_s, u"main-2026-bad.db"_s}
            << QStringList{};
    }
    void thinningKeepsSevenDailyAndTwelveMonthly()
    {
        QFETCH(QStringList, names);
        QFETCH(QStringList, thinned);
        QStringList actual = cbc::backupsToThin(names);
        actual.sort();
        thinned.sort();
        QCOMPARE(actual, thinned);
    }

    void backupNamesReadBack()
    {
        const QDateTime taken(QDate(2026, 12, 13), QTime(5, 6, 7));
        QCOMPARE(cbc::backupFileName(taken), u"main-20261213-050607.db"_s);
        QCOMPARE(cbc::backupTakenAt(u"main-20261213-050607.db"_s), taken);
        QVERIFY(cbc::holdsBackupOfDay({u"x.db"_s, u"main-20261213-050607.db"_s}, QDate(2026, 12, 13)));
        QVERIFY(!cbc::holdsBackupOfDay({u"main-20261212-235959.db"_s}, QDate(2026, 12, 13)));
    }

    void backupWhileImportingIsWholeAndConsistent()
    {
        Lab lab;
        {
            cbc::DataStore store(cbc::ConnectionSpec::sqlite(lab.folder.databaseFile()));
            for (int k = 0; k < 300; ++k)
                Lab::storeResultSet(store.database(), u"seed"_s);
        }
        // A second program stores result sets the whole time the copy is taken.
        std::atomic<bool> stop = false;
        std::atomic<int> stored = 0;
        QThread *writer = QThread::create([&] {
            cbc::DataStore store(cbc::ConnectionSpec::sqlite(lab.folder.databaseFile()));
            while (!stop) {
                Lab::storeResultSet(store.database(), u"during"_s);
                ++stored;
            }
        });
        writer->start();
        QTRY_VERIFY(stored > 0);
        const QString target = lab.dir.path() + u"/backup"_s;
        const cbc::BackupPlan plan = cbc::planBackup(lab.folder.databaseFile(), target, QDateTime::currentDateTime());
        cbc::takeBackup(plan);
        const int storedAfterBackup = stored;
        QTRY_VERIFY(stored > storedAfterBackup); // the writer was never held up for good
        stop = true;
        writer->wait();
        delete writer;

        QVERIFY(QFile::exists(plan.finalFile));
        QVERIFY(!QFile::exists(plan.partFile));
        QCOMPARE(cbc::integrityProblems(plan.finalFile), QStringList());
        QCOMPARE(lab.count(plan.finalFile, kWithoutItems), 0);
        const int sets = lab.count(plan.finalFile, u"SELECT count(*) FROM shuju"_s);
        QVERIFY(sets >= 300);
        QCOMPARE(lab.count(plan.finalFile, u"SELECT count(*) FROM bl_suju"_s), sets * 20);
        // The copy opens as a database of ours.
        cbc::DataStore copy(cbc::ConnectionSpec::sqlite(plan.finalFile));
    }

    // The copy is taken while an import stands between its first stage (its row stored) and its last
    // (sample id, date and items): the copy holds whole result sets only, the live database keeps the row
    // for the import to complete.
    void backupBetweenTheImportsStagesHoldsOnlyWholeResultSets()
    {
        Lab lab;
        cbc::DataStore store(cbc::ConnectionSpec::sqlite(lab.folder.databaseFile()));
        Lab::storeResultSet(store.database(), u"whole"_s);
        cbc::SqlResultStore results(store);
        const qint64 begun = results.insertResultSet(u"1"_s, u"R"_s, u"P"_s, u"W"_s);

        const cbc::BackupPlan plan = cbc::planBackup(lab.folder.databaseFile(), lab.dir.path() + u"/backup"_s,
                                                     QDateTime::currentDateTime());
        cbc::takeBackup(plan);
        QCOMPARE(lab.count(plan.finalFile, kWithoutItems), 0);
        QCOMPARE(lab.count(plan.finalFile, u"SELECT count(*) FROM shuju"_s), 1);
        QCOMPARE(lab.count(plan.finalFile, u"SELECT count(*) FROM bl_suju"_s), 20);
        QCOMPARE(lab.count(lab.folder.databaseFile(), u"SELECT count(*) FROM shuju WHERE id = %1"_s.arg(begun)), 1);

        // The import completes on the live database; the next copy holds it whole.
        QList<cbc::ResultItem> items(20, cbc::ResultItem{u"WBC"_s, u"白细胞"_s, u"5.0"_s, {}, {}, {}});
        results.completeResultSet(begun, u"7"_s, u"2026-12-13"_s, items);
        const cbc::BackupPlan next = cbc::planBackup(lab.folder.databaseFile(), lab.dir.path() + u"/backup"_s,
                                                     QDateTime::currentDateTime().addSecs(1));
        cbc::takeBackup(next);
        QCOMPARE(lab.count(next.finalFile, u"SELECT count(*) FROM shuju"_s), 2);
        QCOMPARE(lab.count(next.finalFile, kWithoutItems), 0);
    }

    void backupIntoAFolderThatCannotBeMadeFails()
    {
        Lab lab;
        QFile blocker(lab.dir.path() + u"/blocked"_s);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const cbc::BackupPlan plan
            = cbc::planBackup(lab.folder.databaseFile(), blocker.fileName() + u"/backup"_s, QDateTime::currentDateTime());
        QVERIFY_THROWS_EXCEPTION(cbc::Error, cbc::takeBackup(plan));
        QVERIFY_THROWS_EXCEPTION(cbc::Error, cbc::copyBackup(lab.folder.databaseFile(), blocker.fileName() + u"/second"_s));
    }

    // A second folder that is gone (a USB drive pulled out) is reported, never made again on the
    // local disk, where a copy would pass for one on another drive.
    void copyIntoAMissingSecondFolderFailsAndMakesNothing()
    {
        Lab lab;
        const QString pulled = lab.dir.path() + u"/usb-drive"_s;
        try {
            cbc::copyBackup(lab.folder.databaseFile(), pulled);
            QFAIL("copied into a folder that does not exist");
        } catch (const cbc::Error &e) {
            QVERIFY2(e.text().contains(u"不存在"_s), qPrintable(e.text()));
        }
        QVERIFY(!QFileInfo::exists(pulled));
    }

    void restoreRoundTrip()
    {
        Lab lab;
        {
            cbc::DataStore store(cbc::ConnectionSpec::sqlite(lab.folder.databaseFile()));
            Lab::storeResultSet(store.database(), u"kept"_s);
        }
        const cbc::BackupPlan plan
            = cbc::planBackup(lab.folder.databaseFile(), lab.folder.backupDir(), QDateTime::currentDateTime());
        cbc::takeBackup(plan);
        {
            cbc::DataStore store(cbc::ConnectionSpec::sqlite(lab.folder.databaseFile()));
            Lab::storeResultSet(store.database(), u"after the backup"_s);
        }
        const QString kept = cbc::restoreDatabase(lab.folder, plan.finalFile, QDateTime(QDate(2026, 12, 13), QTime(9, 0)));
        QCOMPARE(QFileInfo(kept).fileName(), u"main-replaced-20261213-090000.db"_s);
        QCOMPARE(lab.count(lab.folder.databaseFile(), u"SELECT count(*) FROM shuju"_s), 1);
        QCOMPARE(lab.count(kept, u"SELECT count(*) FROM shuju"_s), 2); // nothing of the replaced one is lost
        cbc::DataStore restored(cbc::ConnectionSpec::sqlite(lab.folder.databaseFile()));
    }

    void restoreRefusesWhatIsNotAWholeDatabaseOfOurs_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("damaged") << u"damaged"_s;
        QTest::newRow("empty") << u"empty"_s;
        QTest::newRow("text") << u"text"_s;
        QTest::newRow("foreign database") << u"foreign"_s;
        QTest::newRow("missing") << u"missing"_s;
    }
    void restoreRefusesWhatIsNotAWholeDatabaseOfOurs()
    {
        QFETCH(QString, kind);
        Lab lab;
        const QString file = lab.dir.path() + u"/candidate.db"_s;
        if (kind == u"damaged"_s) {
            {
                cbc::DataStore store(cbc::ConnectionSpec::sqlite(lab.folder.databaseFile()));
                for (int k = 0; k < 50; ++k)
                    Lab::storeResultSet(store.database(), u"x"_s);
            }
            QVERIFY(QFile::copy(lab.folder.databaseFile(), file));
            damage(file);
        } else if (kind != u"missing"_s) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            if (kind == u"text"_s)
                f.write(QByteArray(8192, 'z'));
            f.close();
            if (kind == u"foreign"_s) {
                QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"foreign"_s);
                db.setDatabaseName(file);
                QVERIFY(db.open());
                QSqlQuery(db).exec(u"CREATE TABLE other (a)"_s);
                db.close();
                db = QSqlDatabase();
                QSqlDatabase::removeDatabase(u"foreign"_s);
            }
        }
        QFile current(lab.folder.databaseFile());
        QVERIFY(current.open(QIODevice::ReadOnly));
        const QByteArray before = current.readAll();
        current.close();
        QVERIFY_THROWS_EXCEPTION(cbc::Error, cbc::restoreDatabase(lab.folder, file, QDateTime::currentDateTime()));
        QVERIFY(current.open(QIODevice::ReadOnly));
        QCOMPARE(current.readAll(), before);
        QCOMPARE(QDir(lab.folder.databaseFile() + u"/.."_s).entryList({u"main-replaced-*"_s, u"*.restoring"_s}, QDir::Files),
                 QStringList());
    }

    void restoreNeverRunsWhileAWorkstationHasTheDatabaseOpen()
    {
        Lab lab;
        const cbc::BackupPlan plan
            = cbc::planBackup(lab.folder.databaseFile(), lab.folder.backupDir(), QDateTime::currentDateTime());
        cbc::takeBackup(plan);
        {
            const auto workstation
                = cbc::DatabaseUseLock::tryAcquire(lab.folder.databaseFile(), cbc::DatabaseUseLock::Mode::Shared);
            QVERIFY(workstation);
            QVERIFY(cbc::DatabaseUseLock::tryAcquire(lab.folder.databaseFile(), cbc::DatabaseUseLock::Mode::Shared));
            try {
                cbc::restoreDatabase(lab.folder, plan.finalFile, QDateTime::currentDateTime());
                QFAIL("restore must refuse");
            } catch (const cbc::Error &e) {
                QVERIFY2(e.text().contains(u"工作站正在使用数据库"_s), qPrintable(e.text()));
            }
        }
        {
            // An open data store (the window, receive, replay) is a workstation using the database.
            cbc::DataStore workstation(cbc::ConnectionSpec::sqlite(lab.folder.databaseFile()));
            QVERIFY_THROWS_EXCEPTION(cbc::Error,
                                     cbc::restoreDatabase(lab.folder, plan.finalFile, QDateTime::currentDateTime()));
        }
        QVERIFY(!cbc::restoreDatabase(lab.folder, plan.finalFile, QDateTime::currentDateTime()).isEmpty());
    }

    void checkFindsResultSetsWithoutItemsCapturesAndDamage()
    {
        Lab lab;
        {
            cbc::DataStore store(cbc::ConnectionSpec::sqlite(lab.folder.databaseFile()));
            Lab::storeResultSet(store.database(), u"whole"_s);
        }
        cbc::CheckReport report = cbc::checkDataFolder(lab.folder);
        QVERIFY2(report.allWell, qPrintable(report.lines.join(u'\n')));

        {
            cbc::DataStore store(cbc::ConnectionSpec::sqlite(lab.folder.databaseFile()));
            cbc::execSql(store.database(), u"INSERT INTO shuju (hao, RBC) VALUES ('1', 'A')"_s);
        }
        report = cbc::checkDataFolder(lab.folder);
        QVERIFY(!report.allWell);
        QVERIFY2(report.lines.join(u'\n').contains(u"1 条没有结果项目（id 2）"_s), qPrintable(report.lines.join(u'\n')));

        QDir().mkpath(lab.folder.capturesDir());
        QFile capture(lab.folder.capturesDir() + u"/20261213-050000-000.bin"_s);
        QVERIFY(capture.open(QIODevice::WriteOnly));
        capture.close();
        report = cbc::checkDataFolder(lab.folder);
        QVERIFY2(report.lines.join(u'\n').contains(u"20261213-050000-000.bin"_s), qPrintable(report.lines.join(u'\n')));

        // A pending file (an import cut short by a crash) is named apart from the ordinary captures.
        QFile pending(lab.folder.capturesDir() + u"/pending-2.bin"_s);
        QVERIFY(pending.open(QIODevice::WriteOnly));
        pending.close();
        report = cbc::checkDataFolder(lab.folder);
        const QStringList pendingLines = report.lines.filter(u"pending-2.bin"_s);
        QCOMPARE(pendingLines.size(), 1);
        QVERIFY2(pendingLines[0].contains(u"未完成的导入"_s), qPrintable(pendingLines[0]));
        QVERIFY(!report.lines.filter(u"20261213-050000-000.bin"_s).first().contains(u"pending"_s));

        {
            cbc::DataStore store(cbc::ConnectionSpec::sqlite(lab.folder.databaseFile()));
            for (int k = 0; k < 50; ++k)
                Lab::storeResultSet(store.database(), u"x"_s);
        }
        damage(lab.folder.databaseFile());
        report = cbc::checkDataFolder(lab.folder);
        QVERIFY(!report.allWell);
        QVERIFY2(report.lines.first().contains(u"完整性检查"_s) && !report.lines.first().contains(u"正常"_s),
                 qPrintable(report.lines.join(u'\n')));
    }
};

QTEST_GUILESS_MAIN(TestBackup)
#include "test_backup.moc"
