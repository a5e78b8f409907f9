// The window's backup of the day, with the second folder on a drive that is there or pulled out.
#include "app/dailybackup.h"
#include "app/ui/backupindicator.h"
#include "failingwrites.h"
#include "maintenance/databasebackup.h"
#include "common/error.h"
#include "db/sqlexec.h"
#include "db/sqlitefile.h"
#include "db/stoprequest.h"
#include "tempstore.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestDailyBackup : public QObject
{
    Q_OBJECT

private slots:
    void secondFolder_data()
    {
        QTest::addColumn<bool>("driveThere");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("said");
        QTest::newRow("drive there") << true << true << u"已自动备份到"_s;
        QTest::newRow("drive pulled out") << false << false << u"备份到第二个文件夹失败：文件夹"_s;
    }
    void secondFolder()
    {
        QFETCH(bool, driveThere);
        QFETCH(bool, ok);
        QFETCH(QString, said);
        TempStore t;
        QTemporaryDir drive;
        const QString second = driveThere ? drive.path() : drive.path() + u"/pulled"_s;
        const QString backupDir = t.dir.path() + u"/backup"_s;
        cbc::DailyBackup backup({t.file, backupDir, t.dir.path() + u"/backup-failed.txt"_s, [=] { return second; }});
        cbc::BackupIndicator indicator(backup);
        QSignalSpy done(&backup, &cbc::DailyBackup::finished);

        QVERIFY(backup.startIfDue());
        QVERIFY(done.wait(30000));
        QCOMPARE(done.at(0).at(0).toBool(), ok);
        // The copy in backup/ is made either way; the second one only on a drive that is there, and
        // a pulled drive's folder is not made on the local disk in its place.
        QCOMPARE(cbc::backupsIn(backupDir).size(), 1);
        QCOMPARE(QFileInfo::exists(second), driveThere);
        QCOMPARE(cbc::backupsIn(second).size(), ok ? 1 : 0);
        QVERIFY(!backup.isDue());

        // The status bar says it in a line that fits beside the port's state, the tooltip in full;
        // a failure in red, and again at the next start.
        const QLabel *text = indicator.text();
        QVERIFY2(text->toolTip().startsWith(said), qPrintable(text->toolTip()));
        QVERIFY(text->fontMetrics().horizontalAdvance(text->text()) <= cbc::BackupIndicator::kMaxTextWidth);
        QCOMPARE(text->styleSheet().contains(u"#c00000"_s), !ok);
        QCOMPARE(backup.lastFailure().contains(said), !ok);
    }

    // The failure note outlives the run for the next start: when it cannot be written, or an old one
    // cannot be removed, the status bar says that too, with the note and the system's reason.
    void aNoteThatCannotBeKept_data()
    {
        using failingwrites::Fault;
        QTest::addColumn<bool>("driveThere");
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QString>("said");
        if (failingwrites::fullDeviceAvailable())
            QTest::newRow("failure onto a full disk") << false << Fault::DiskFull << u"备份失败的记录无法保存"_s;
        QTest::newRow("failure where a folder is") << false << Fault::NameIsAFolder << u"备份失败的记录无法保存"_s;
        QTest::newRow("an old failure not removed") << true << Fault::NameIsAFolder << u"上次备份失败的记录无法删除"_s;
    }
    void aNoteThatCannotBeKept()
    {
        QFETCH(bool, driveThere);
        QFETCH(failingwrites::Fault, fault);
        QFETCH(QString, said);
        TempStore t;
        QTemporaryDir drive;
        const QString second = driveThere ? drive.path() : drive.path() + u"/pulled"_s;
        const QString note = t.dir.path() + u"/backup-failed.txt"_s;
        const failingwrites::FaultAt at(fault, note);
        cbc::DailyBackup backup({t.file, t.dir.path() + u"/backup"_s, note, [=] { return second; }});
        QSignalSpy done(&backup, &cbc::DailyBackup::finished);

        QVERIFY(backup.startIfDue());
        QVERIFY(done.wait(30000));
        QCOMPARE(done.at(0).at(0).toBool(), driveThere);
        const QString text = done.at(0).at(1).toString();
        QVERIFY2(text.contains(said), qPrintable(text));
        QVERIFY2(text.contains(QDir::toNativeSeparators(note) + u"："_s + failingwrites::reasonOf(fault)), qPrintable(text));
    }

    // Closing gives a backup up: the step under way ends, the part file goes, nothing half-written is
    // taken for a copy, no failure is noted, and the next start takes the day's backup.
    void anAbandonedBackupLeavesNothingAndRunsAgain()
    {
        TempStore t;
        // Big enough that the copy is still being written when it is given up: 150 MB of histograms.
        cbc::execSql(t.store->database(),
                     u"INSERT INTO shuju (hao, \"RBC\") WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                     "WHERE i < 150) SELECT i, randomblob(1000000) FROM n"_s);
        const QString backupDir = t.dir.path() + u"/backup"_s;
        const QString note = t.dir.path() + u"/backup-failed.txt"_s;
        QTemporaryDir drive;
        const cbc::DailyBackupSetup setup{t.file, backupDir, note, [&] { return drive.path(); }};
        {
            cbc::DailyBackup backup(setup);
            QSignalSpy done(&backup, &cbc::DailyBackup::finished);
            QVERIFY(backup.startIfDue());
            QTRY_VERIFY_WITH_TIMEOUT(!cbc::leftoverPartFiles(backupDir).isEmpty(), 30000);
            QElapsedTimer held;
            held.start();
            backup.abandon();
            QVERIFY(done.wait(30000));
            qInfo("given up %lld ms after the request", static_cast<long long>(held.elapsed()));
            QCOMPARE(done.at(0).at(0).toBool(), false);
            QVERIFY2(done.at(0).at(1).toString().contains(u"下次启动时重新备份"_s), qPrintable(done.at(0).at(1).toString()));
            QCOMPARE(QDir(backupDir).entryList({u"main-*"_s}, QDir::Files | QDir::Hidden), QStringList{});
            QVERIFY(cbc::leftoverPartFiles(drive.path()).isEmpty());
            QVERIFY(!QFileInfo::exists(note));
            QVERIFY(backup.isDue());
        }
        cbc::DailyBackup nextStart(setup);
        QSignalSpy done(&nextStart, &cbc::DailyBackup::finished);
        QVERIFY(nextStart.startIfDue());
        QVERIFY(done.wait(60000));
        QVERIFY2(done.at(0).at(0).toBool(), qPrintable(done.at(0).at(1).toString()));
        QCOMPARE(cbc::backupsIn(backupDir).size(), 1);
        QCOMPARE(cbc::backupsIn(drive.path()).size(), 1);
        QVERIFY(!nextStart.isDue());
    }

    // A copy given up on its way to the second folder leaves no part file there; the copy in
    // backup/ stands, and the failure note says the second copy is missing.
    void anAbandonedSecondCopyLeavesNoPartFile()
    {
        TempStore t;
        QTemporaryDir drive;
        const QString note = t.dir.path() + u"/backup-failed.txt"_s;
        const QString backupFile = t.dir.path() + u"/backup/main-20261213-080000.db"_s;
        QVERIFY(QDir().mkpath(t.dir.path() + u"/backup"_s));
        cbc::copyDatabaseInto(t.file, backupFile);
        cbc::StopRequest stop;
        stop.request();
        try {
            cbc::copyBackup(backupFile, drive.path(), &stop);
            QFAIL("a copy was made after the stop request");
        } catch (const cbc::Error &e) {
            QVERIFY2(e.text().contains(u"中止"_s), qPrintable(e.text()));
        }
        QCOMPARE(QDir(drive.path()).entryList(QDir::Files), QStringList{});
        QVERIFY(QFileInfo::exists(backupFile));
    }
};

QTEST_MAIN(TestDailyBackup)
#include "test_dailybackup.moc"
