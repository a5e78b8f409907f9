/*
 * Tests the maintenance of the data folder: naming and thinning backup copies, taking a copy while
 * another connection writes, copying into a second folder, restoring a copy in place of the
 * database, and checking the folder for problems. Lab gives each test a temporary data folder with
 * a newly created database. storeResultSet writes rows the way the import's last stage does, and
 * count reads any file through its own named connection, so copies and the live database are read
 * apart from the data store. The whole class is skipped when a server database is configured,
 * since only the SQLite file is backed up here.
 */
#include "caserecords.h"
#include "app/station/catalogueranges.h"
#include "records/sqlresultstore.h"
#include "common/datafolder.h"
#include "common/error.h"
#include "maintenance/backupnames.h"
#include "maintenance/databasebackup.h"
#include "maintenance/databasecheck.h"
#include "db/sqlitefile.h"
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
    // Removed with all it holds when the Lab goes out of scope, so each test starts from an empty
    // folder.
    QTemporaryDir dir;
    cbc::DataFolder folder{dir.path()};

    Lab()
    {
        QDir().mkpath(dir.path() + u"/shuju"_s);
        // Creates the schema and fills it with the catalogue ranges, which the bound and row
        // refusals below alter.
        cbc::DataStore::createDatabase(cbc::ConnectionSpec::sqlite(folder.databaseFile()), cbc::catalogueRanges());
    }

    // One result set with its 20 items in one transaction, as the import's last stage stores them.
    static void storeResultSet(const QSqlDatabase &db, const QString &sampleId)
    {
        // The commit comes only after all 21 inserts, so another connection sees a set together
        // with its 20 items or not at all.
        cbc::Transaction transaction(db);
        // The three histogram columns get 600 characters each, which makes each stored set take
        // noticeable room in the file.
        QSqlQuery set = cbc::execSql(db, u"INSERT INTO shuju (hao, RBC, PLT, WBC, id2) VALUES ('1', :h, :h, :h, :s)"_s,
                                     {{u":h"_s, QString(600, u'A')}, {u":s"_s, sampleId}});
        // Items point at their set through hao holding the set's id as text, the link that
        // kWithoutItems checks.
        const QString id = set.lastInsertId().toString();
        for (int k = 0; k < 20; ++k)
            cbc::execSql(db, u"INSERT INTO bl_suju (hao, name, jiegou) VALUES (:id, 'WBC', '5.0')"_s, {{u":id"_s, id}});
        transaction.commit();
    }

    int count(const QString &file, const QString &statement) const
    {
        // Stays -1 when the file cannot be opened, a value no count query returns.
        int result = -1;
        {
            // The handle lives only inside this block, so it is gone before removeDatabase drops
            // the named connection, as Qt requires.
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

// An unopenable or missing file reads as an empty array.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Counts result sets that no item points at; zero means every set in the file is whole.
const QString kWithoutItems = u"SELECT count(*) FROM shuju s WHERE NOT EXISTS "
                              "(SELECT 1 FROM bl_suju b WHERE b.hao = CAST(s.id AS TEXT))"_s;

// The statement that spoils a copy of our database for a kind of refusal; null for other kinds.
QString ourCopyChanged(const QString &kind)
{
    // Each change leaves the file a readable SQLite database, so the refusal the test expects must
    // come from more than opening the file.
    if (kind == u"trigger"_s)
        return u"CREATE TRIGGER t AFTER INSERT ON bl_suju BEGIN DELETE FROM shuju; END"_s;
    if (kind == u"view"_s)
        return u"CREATE VIEW v AS SELECT * FROM shuju"_s;
    if (kind == u"bound"_s)
        return u"UPDATE mb SET vv = 'x' WHERE ID = (SELECT min(ID) FROM mb)"_s;
    if (kind == u"row"_s)
        return u"DELETE FROM mb WHERE ID = (SELECT max(ID) FROM mb)"_s;
    // A null string marks kinds that are prepared otherwise; the caller tests isNull, not isEmpty.
    return {};
}

// Runs one statement on a file through a private connection, closed and removed before returning;
// false if opening or executing fails.
bool runOn(const QString &file, const QString &statement)
{
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"change"_s);
        db.setDatabaseName(file);
        ok = db.open() && QSqlQuery(db).exec(statement);
        db.close();
    }
    QSqlDatabase::removeDatabase(u"change"_s);
    return ok;
}

void damage(const QString &file)
{
    // Overwrite the pages after the first: the header still says SQLite, the tables are garbage.
    QFile f(file);
    // QVERIFY in this helper returns from the helper only; the caller carries on, with the failure
    // already recorded.
    QVERIFY(f.open(QIODevice::ReadWrite));
    // More than 8192 bytes are demanded so that over 4096 bytes of garbage land beyond the first
    // page.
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
        // Any non-empty value of the variable skips every test of the class.
        if (!qEnvironmentVariableIsEmpty("CBCDESK_TEST_POSTGRES"))
            QSKIP("backups, checks and restores work on the SQLite file; a server keeps its own copies");
    }

    void thinningKeepsSevenDailyAndTwelveMonthly_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("thinned");
        QStringList days;
        // Nine consecutive days of one month at the same hour, oldest first.
        for (int d = 1; d <= 9; ++d)
            days << u"main-202612%1-080000.db"_s.arg(d, 2, 10, QChar(u'0'));
        // Nine days of December: the last seven stay; December's monthly copy is its newest, the 9th, so
        // the 1st and the 2nd go.
        QTest::newRow("nine days of one month") << days << QStringList{days[0], days[1]};

        QStringList monthly;
        // One copy in the middle of each month of a year, then one in the month after: thirteen
        // months.
        for (int m = 1; m <= 12; ++m)
            monthly << cbc::backupFileName(QDateTime(QDate(2025, m, 15), QTime(9, 0)));
        monthly << u"main-20260115-090000.db"_s;
        // Thirteen months with one copy each: the seven newest are daily copies too, the twelve
        // newest months stay, January 2025 goes.
        QTest::newRow("thirteen months") << monthly << QStringList{monthly[0]};

        // Two copies a day for seven days: the seven newest copies stay whatever their days, then the
        // newest of each day; the older copies of the days before go.
        QStringList twiceADay;
        // Fourteen names, two per day, with even indexes the morning copies: indexes 7 to 13 are
        // the seven newest, the evening copies 1, 3 and 5 stay as the newest of their days, so 0,
        // 2, 4 and 6 go.
        for (int d = 1; d <= 7; ++d)
            twiceADay << u"main-202612%1-080000.db"_s.arg(d, 2, 10, QChar(u'0'))
                      << u"main-202612%1-170000.db"_s.arg(d, 2, 10, QChar(u'0'));
        QTest::newRow("older copies of the same day")
            << twiceADay << QStringList{twiceADay[0], twiceADay[2], twiceADay[4], twiceADay[6]};
        // Only names of the form main-YYYYMMDD-HHMMSS.db are candidates; a part file, the database
        // itself and a malformed name are never listed.
        QTest::newRow("other files are never touched")
            << QStringList{u"notes.txt"_s, u"main-20261201-080000.db.part"_s, u"main.db"_s, u"main-2026-bad.db"_s}
            << QStringList{};
    }
    void thinningKeepsSevenDailyAndTwelveMonthly()
    {
        QFETCH(QStringList, names);
        QFETCH(QStringList, thinned);
        // Both sides are sorted so only the set of names is compared, not the order backupsToThin
        // returns them in.
        QStringList actual = cbc::backupsToThin(names);
        actual.sort();
        thinned.sort();
        QCOMPARE(actual, thinned);
    }

    // A clock set back (a dead battery) names new copies as old ones; a copy dated after the clock
    // was taken while it ran ahead. Neither is thinned away.
    void thinningUnderAWrongClock_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("justMade");
        QTest::addColumn<QStringList>("thinned");
        QTest::addColumn<QStringList>("future");
        QStringList days;
        for (int d = 1; d <= 9; ++d)
            days << u"main-202612%1-080000.db"_s.arg(d, 2, 10, QChar(u'0'));
        const QString dead = u"main-20000101-000000.db"_s;
        // now is five seconds after the dead copy's time, so the nine later-dated copies are all
        // future and nothing is thinned.
        QTest::newRow("clock set back to 2000") << (QStringList(days) << dead)
                                                << QDateTime(QDate(2000, 1, 1), QTime(0, 0, 5)) << dead
                                                << QStringList{} << days;
        const QString ahead = u"main-20991231-000000.db"_s;
        // With the far-future copy set aside, the nine days thin as in the ordinary case: the two
        // oldest go.
        QTest::newRow("a copy from a clock that ran ahead")
            << (QStringList(days) << ahead) << QDateTime(QDate(2026, 12, 9), QTime(12, 0)) << days[8]
            << QStringList{days[0], days[1]} << QStringList{ahead};
        QStringList oneDay;
        // Eight copies within one day, hour after hour; only the oldest goes, leaving the seven
        // that are always kept.
        for (int h = 8; h <= 15; ++h)
            oneDay << u"main-20261209-%1"_s.arg(h, 2, 10, QChar(u'0')) + u"0000.db"_s;
        QTest::newRow("never fewer than seven copies") << oneDay << QDateTime(QDate(2026, 12, 9), QTime(16, 0))
                                                       << oneDay.last() << QStringList{oneDay[0]} << QStringList{};
    }
    void thinningUnderAWrongClock()
    {
        QFETCH(QStringList, names);
        QFETCH(QDateTime, now);
        QFETCH(QString, justMade);
        QFETCH(QStringList, thinned);
        QFETCH(QStringList, future);
        // thinned lists the copies to delete; future lists the copies dated after now, which are
        // reported but kept.
        const cbc::Thinning thinning = cbc::thinBackups(names, now, justMade);
        QStringList actualThinned = thinning.thinned;
        actualThinned.sort();
        QCOMPARE(actualThinned, thinned);
        QStringList actualFuture = thinning.future;
        actualFuture.sort();
        QCOMPARE(actualFuture, future);
    }

    void backupNamesReadBack()
    {
        const QDateTime taken(QDate(2026, 12, 13), QTime(5, 6, 7));
        QCOMPARE(cbc::backupFileName(taken), u"main-20261213-050607.db"_s);
        QCOMPARE(cbc::backupTakenAt(u"main-20261213-050607.db"_s), taken);
        // True when any name in the list is a backup taken on that day; other names are ignored.
        QVERIFY(cbc::holdsBackupOfDay({u"x.db"_s, u"main-20261213-050607.db"_s}, QDate(2026, 12, 13)));
        // One second before midnight belongs to the day before.
        QVERIFY(!cbc::holdsBackupOfDay({u"main-20261212-235959.db"_s}, QDate(2026, 12, 13)));
    }

    void backupWhileImportingIsWholeAndConsistent()
    {
        Lab lab;
        {
            cbc::DataStore store(cbc::ConnectionSpec::sqlite(lab.folder.databaseFile()));
            // Three hundred whole sets exist before the copy starts, so the copy must hold at
            // least these.
            for (int k = 0; k < 300; ++k)
                Lab::storeResultSet(store.database(), u"seed"_s);
        }
        // A second program stores result sets the whole time the copy is taken.
        std::atomic<bool> stop = false;
        std::atomic<int> stored = 0;
        // The writer opens its own data store on its own thread, as a second program would; stop
        // and stored are atomics because both threads touch them.
        QThread *writer = QThread::create([&] {
            cbc::DataStore store(cbc::ConnectionSpec::sqlite(lab.folder.databaseFile()));
            while (!stop) {
                Lab::storeResultSet(store.database(), u"during"_s);
                ++stored;
            }
        });
        writer->start();
        // Waits until the writer has committed a set, so the copy is taken while writing is under
        // way.
        QTRY_VERIFY(stored > 0);
        const QString target = lab.dir.path() + u"/backup"_s;
        const cbc::BackupPlan plan = cbc::planBackup(lab.folder.databaseFile(), target, QDateTime::currentDateTime());
        cbc::takeBackup(plan);
        // Read after takeBackup returns; the writer must go on storing past this count.
        const int storedAfterBackup = stored;
        QTRY_VERIFY(stored > storedAfterBackup); // the writer was never held up for good
        stop = true;
        // Joined before anything is checked; the thread captures lab by reference, so it must end
        // before lab does.
        writer->wait();
        delete writer;

        // The copy is written under partFile and ends up as finalFile; after a successful run only
        // the final name exists.
        QVERIFY(QFile::exists(plan.finalFile));
        QVERIFY(!QFile::exists(plan.partFile));
        QCOMPARE(cbc::integrityProblems(plan.finalFile), QStringList());
        // No set without items and exactly 20 items per set: the copy took each writer transaction
        // whole or not at all.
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
        cbc::SqlResultStore results(store.db());
        // A set row with no items yet, as an import leaves it between its first and last stages.
        const qint64 begun = results.insertResultSet(u"1"_s, u"R"_s, u"P"_s, u"W"_s);

        const cbc::BackupPlan plan = cbc::planBackup(lab.folder.databaseFile(), lab.dir.path() + u"/backup"_s,
                                                     QDateTime::currentDateTime());
        cbc::takeBackup(plan);
        // The copy leaves the itemless row out, while the live database still holds it under the
        // id begun.
        QCOMPARE(lab.count(plan.finalFile, kWithoutItems), 0);
        QCOMPARE(lab.count(plan.finalFile, u"SELECT count(*) FROM shuju"_s), 1);
        QCOMPARE(lab.count(plan.finalFile, u"SELECT count(*) FROM bl_suju"_s), 20);
        QCOMPARE(lab.count(lab.folder.databaseFile(), u"SELECT count(*) FROM shuju WHERE id = %1"_s.arg(begun)), 1);

        // The import completes on the live database; the next copy holds it whole.
        QList<cbc::ResultItem> items(20, cbc::ResultItem{u"WBC"_s, u"白细胞"_s, u"5.0"_s, {}, {}, {}});
        results.completeResultSet(begun, u"7"_s, u"2026-12-13"_s, items);
        // One second later, so the second plan gets a file name of its own.
        const cbc::BackupPlan next = cbc::planBackup(lab.folder.databaseFile(), lab.dir.path() + u"/backup"_s,
                                                     QDateTime::currentDateTime().addSecs(1));
        cbc::takeBackup(next);
        QCOMPARE(lab.count(next.finalFile, u"SELECT count(*) FROM shuju"_s), 2);
        QCOMPARE(lab.count(next.finalFile, kWithoutItems), 0);
    }

    void backupIntoAFolderThatCannotBeMadeFails()
    {
        Lab lab;
        // A plain file takes the place of the folder, so nothing can be made beneath it.
        QFile blocker(lab.dir.path() + u"/blocked"_s);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const cbc::BackupPlan plan
            = cbc::planBackup(lab.folder.databaseFile(), blocker.fileName() + u"/backup"_s, QDateTime::currentDateTime());
        // Both taking a backup and copying to a second folder report the failure as a cbc::Error.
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
        // The missing folder is reported and never created.
        QVERIFY(!QFileInfo::exists(pulled));
    }

    // Copies of two databases in one folder: each thins its own copies only.
    void backupsOfTwoDatabasesInOneFolderThinTheirOwn()
    {
        Lab first;
        Lab second;
        const QString shared = first.dir.path() + u"/shared"_s;
        // Eight daily copies of the first database leave seven after thinning.
        for (int d = 1; d <= 8; ++d)
            cbc::takeBackup(cbc::planBackup(first.folder.databaseFile(), shared, QDateTime(QDate(2026, 12, d), QTime(8, 0))));
        QCOMPARE(cbc::backupsIn(shared).size(), 7);
        // Nine more daily copies, of the second database, later in the same month.
        for (int d = 20; d <= 28; ++d)
            cbc::takeBackup(cbc::planBackup(second.folder.databaseFile(), shared, QDateTime(QDate(2026, 12, d), QTime(8, 0))));
        const QStringList copies = cbc::backupsIn(shared);
        // The prefix matches only days 1 to 9 of the month, which only the first database's copies
        // use; all seven of them survive the second database's thinning.
        QCOMPARE(copies.filter(u"main-202612"_s + u"0"_s).size(), 7); // the first database's, the 2nd to the 8th
        QCOMPARE(copies.size(), 14);
    }

    // The clock set back: the copy just made is kept and reported present, the later-dated ones too.
    void backupUnderAClockSetBackKeepsTheNewCopy()
    {
        Lab lab;
        // Nine daily copies, then one whose time lies years before all of them.
        for (int d = 1; d <= 9; ++d)
            cbc::takeBackup(cbc::planBackup(lab.folder.databaseFile(), lab.folder.backupDir(), QDateTime(QDate(2026, 12, d), QTime(8, 0))));
        const cbc::BackupPlan plan = cbc::planBackup(lab.folder.databaseFile(), lab.folder.backupDir(),
                                                     QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
        const cbc::Thinning thinning = cbc::takeBackup(plan);
        QVERIFY(QFileInfo::exists(plan.finalFile));
        QCOMPARE(thinning.thinned, QStringList());
        // Every copy but the new one is dated after the clock, so all of them are future and none
        // is thinned.
        QCOMPARE(thinning.future.size(), cbc::backupsIn(lab.folder.backupDir()).size() - 1);
    }

    // A killed backup leaves its part file and SQLite's journal beside it: check lists them, the next
    // backup removes them; while a backup runs, a second one into that folder is refused and its
    // part file is no leftover.
    void partFilesOfKilledBackupsAndBackupsRunningTogether()
    {
        Lab lab;
        const QString folder = lab.folder.backupDir();
        QDir().mkpath(folder);
        // A part file and its journal, as a killed run would leave them.
        const QStringList left{u"main-20261201-080000.db.part"_s, u"main-20261201-080000.db.part-journal"_s};
        for (const QString &name : left) {
            QFile part(QDir(folder).filePath(name));
            QVERIFY(part.open(QIODevice::WriteOnly));
            part.write(QByteArray(1000, 'p'));
        }
        cbc::CheckReport report = cbc::checkDataFolder(lab.folder);
        // The leftover part file fails the report, and the journal is named in it too.
        QVERIFY(!report.allWell);
        QVERIFY2(!report.lines.filter(u"main-20261201-080000.db.part-journal"_s).isEmpty(), qPrintable(report.lines.join(u'\n')));
        {
            // Holding the exclusive .backup lock in the folder stands in for a backup that is
            // running.
            const auto running = cbc::DatabaseUseLock::tryAcquire(QDir(folder).filePath(u".backup"_s),
                                                                  cbc::DatabaseUseLock::Mode::Exclusive);
            QVERIFY(running);
            // While that lock is held, the part files belong to the running backup and the check
            // reports all well.
            QVERIFY(cbc::checkDataFolder(lab.folder).allWell);
            try {
                cbc::takeBackup(cbc::planBackup(lab.folder.databaseFile(), folder, QDateTime::currentDateTime()));
                QFAIL("a second backup ran beside the first");
            } catch (const cbc::Error &e) {
                QVERIFY2(e.text().contains(u"另一个备份正在写入"_s), qPrintable(e.text()));
            }
        }
        // Once the lock is released, the next backup removes both leftovers.
        cbc::takeBackup(cbc::planBackup(lab.folder.databaseFile(), folder, QDateTime::currentDateTime()));
        QCOMPARE(cbc::leftoverPartFiles(folder), QStringList());
        report = cbc::checkDataFolder(lab.folder);
        QVERIFY2(report.allWell, qPrintable(report.lines.join(u'\n')));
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
        // restoreDatabase returns where the replaced database is kept, named main-replaced- with
        // the time given.
        const QString kept = cbc::restoreDatabase(lab.folder, plan.finalFile, QDateTime(QDate(2026, 12, 13), QTime(9, 0)));
        QCOMPARE(QFileInfo(kept).fileName(), u"main-replaced-20261213-090000.db"_s);
        // The live database now holds only the set stored before the copy was taken.
        QCOMPARE(lab.count(lab.folder.databaseFile(), u"SELECT count(*) FROM shuju"_s), 1);
        QCOMPARE(lab.count(kept, u"SELECT count(*) FROM shuju"_s), 2); // nothing of the replaced one is lost
        // The restored file opens as a data store of ours.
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
        QTest::newRow("a trigger that deletes result sets") << u"trigger"_s;
        QTest::newRow("a view") << u"view"_s;
        QTest::newRow("a bound that is no number") << u"bound"_s;
        QTest::newRow("a range row missing") << u"row"_s;
        QTest::newRow("a symbolic link to a good copy") << u"symlink"_s;
    }
    void restoreRefusesWhatIsNotAWholeDatabaseOfOurs()
    {
        QFETCH(QString, kind);
        Lab lab;
        const QString file = lab.dir.path() + u"/candidate.db"_s;
        // Damaged copies a filled database and overwrites its pages; changed kinds copy ours and
        // alter it; symlink links to a good copy; missing leaves no file; the others write a raw
        // file.
        if (kind == u"damaged"_s) {
            {
                cbc::DataStore store(cbc::ConnectionSpec::sqlite(lab.folder.databaseFile()));
                for (int k = 0; k < 50; ++k)
                    Lab::storeResultSet(store.database(), u"x"_s);
            }
            // Fifty sets are stored first, since damage() needs a file larger than 8192 bytes.
            QVERIFY(QFile::copy(lab.folder.databaseFile(), file));
            damage(file);
        } else if (const QString change = ourCopyChanged(kind); !change.isNull()) {
            QVERIFY(QFile::copy(lab.folder.databaseFile(), file));
            if (!change.isEmpty())
                QVERIFY(runOn(file, change));
        } else if (kind == u"symlink"_s) {
            const QString good = lab.dir.path() + u"/good.db"_s;
            QVERIFY(QFile::copy(lab.folder.databaseFile(), good));
            // The link points at a genuine copy, so only the file being a link can cause the
            // refusal.
            QVERIFY(QFile::link(good, file));
        } else if (kind != u"missing"_s) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            if (kind == u"text"_s)
                f.write(QByteArray(8192, 'z'));
            f.close();
            if (kind == u"foreign"_s) {
                // A real SQLite file whose only table is not one of ours.
                QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"foreign"_s);
                db.setDatabaseName(file);
                QVERIFY(db.open());
                QSqlQuery(db).exec(u"CREATE TABLE other (a)"_s);
                db.close();
                // The handle is released before removeDatabase so the named connection can be
                // dropped.
                db = QSqlDatabase();
                QSqlDatabase::removeDatabase(u"foreign"_s);
            }
        }
        QFile current(lab.folder.databaseFile());
        QVERIFY(current.open(QIODevice::ReadOnly));
        // The live database's bytes before the refused restore, compared with its bytes after it.
        const QByteArray before = current.readAll();
        current.close();
        QVERIFY_THROWS_EXCEPTION(cbc::Error, cbc::restoreDatabase(lab.folder, file, QDateTime::currentDateTime()));
        QVERIFY(current.open(QIODevice::ReadOnly));
        QCOMPARE(current.readAll(), before);
        // The refusal leaves neither a kept database nor a .restoring file in the database's
        // folder.
        QCOMPARE(QDir(lab.folder.databaseFile() + u"/.."_s).entryList({u"main-replaced-*"_s, u"*.restoring"_s}, QDir::Files),
                 QStringList());
    }

    // The database's own folder holds the database, what a restore works on and the kept databases:
    // none of them is taken as a copy, and none is touched by the refusal.
    void restoreRefusesFilesOfTheDatabaseFolder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("the copy a restore was bringing in") << u"main.db.restoring"_s;
        QTest::newRow("a kept database") << u"main-replaced-20261201-080000.db"_s;
        QTest::newRow("the database itself") << u"main.db"_s;
    }
    void restoreRefusesFilesOfTheDatabaseFolder()
    {
        QFETCH(QString, name);
        Lab lab;
        // Each candidate lies beside the database itself; one that does not exist yet is made as a
        // copy of it.
        const QString file = QFileInfo(lab.folder.databaseFile()).dir().filePath(name);
        if (!QFileInfo::exists(file))
            QVERIFY(QFile::copy(lab.folder.databaseFile(), file));
        const QByteArray before = readAll(file);
        try {
            cbc::restoreDatabase(lab.folder, file, QDateTime::currentDateTime());
            QFAIL("restored a file of the database's folder");
        } catch (const cbc::Error &e) {
            QVERIFY2(e.text().contains(u"不能恢复数据库文件夹"_s), qPrintable(e.text()));
        }
        // The refused file's bytes are unchanged.
        QCOMPARE(readAll(file), before);
    }

    // A copy taken while its database was open carries part of its content in the -wal beside it.
    void restoreTakesWhatTheCopysLogHolds()
    {
        Lab lab;
        const QString copy = lab.dir.path() + u"/copy.db"_s;
        {
            cbc::DataStore store(cbc::ConnectionSpec::sqlite(lab.folder.databaseFile()));
            for (int k = 0; k < 13; ++k)
                Lab::storeResultSet(store.database(), u"in the log"_s);
            // With the store still open, recent writes sit in the -wal file rather than in the
            // main file.
            QVERIFY(QFileInfo(lab.folder.databaseFile() + u"-wal"_s).size() > 0);
            QVERIFY(QFile::copy(lab.folder.databaseFile(), copy));
            // Both files are copied while the store is open, so the copy is whole only together
            // with its log.
            QVERIFY(QFile::copy(lab.folder.databaseFile() + u"-wal"_s, copy + u"-wal"_s));
        }
        Lab other;
        // A fresh folder receives the copy; a count of 13 shows the log's content was taken in.
        cbc::restoreDatabase(other.folder, copy, QDateTime::currentDateTime());
        QCOMPARE(lab.count(other.folder.databaseFile(), u"SELECT count(*) FROM shuju"_s), 13);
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
            // Shared locks go together: a second one is granted while the first is held, and it is
            // released again at once.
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
            // An open data store alone makes restoreDatabase throw, with no explicit lock taken
            // here.
            QVERIFY_THROWS_EXCEPTION(cbc::Error,
                                     cbc::restoreDatabase(lab.folder, plan.finalFile, QDateTime::currentDateTime()));
        }
        // With every lock and store released, the restore goes through and returns the kept
        // database's path.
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
            // A set row inserted outside storeResultSet, with no items; it gets id 2, after the
            // whole set.
            cbc::execSql(store.database(), u"INSERT INTO shuju (hao, RBC) VALUES ('1', 'A')"_s);
        }
        report = cbc::checkDataFolder(lab.folder);
        QVERIFY(!report.allWell);
        QVERIFY2(report.lines.join(u'\n').contains(u"1 条没有结果项目（id 2）"_s), qPrintable(report.lines.join(u'\n')));

        QDir().mkpath(lab.folder.capturesDir());
        // An empty file under an ordinary capture name is enough to be listed.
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
        // The ordinary capture's line does not carry the pending label.
        QVERIFY(!report.lines.filter(u"20261213-050000-000.bin"_s).first().contains(u"pending"_s));

        {
            cbc::DataStore store(cbc::ConnectionSpec::sqlite(lab.folder.databaseFile()));
            // Fifty sets grow the file past the 8192 bytes damage() demands.
            for (int k = 0; k < 50; ++k)
                Lab::storeResultSet(store.database(), u"x"_s);
        }
        // A trigger the program never made.
        QDir(lab.folder.capturesDir()).removeRecursively();
        {
            cbc::DataStore store(cbc::ConnectionSpec::sqlite(lab.folder.databaseFile()));
            cbc::execSql(store.database(), u"DELETE FROM shuju WHERE id = 2"_s);
        }
        // All well again before the trigger is added.
        QVERIFY(cbc::checkDataFolder(lab.folder).allWell);
        QVERIFY(runOn(lab.folder.databaseFile(), ourCopyChanged(u"trigger"_s)));
        report = cbc::checkDataFolder(lab.folder);
        QVERIFY(!report.allWell);
        QVERIFY2(!report.lines.filter(u"触发器 t"_s).isEmpty(), qPrintable(report.lines.join(u'\n')));

        // The damage comes last: the integrity check then heads the report and does not pass.
        damage(lab.folder.databaseFile());
        report = cbc::checkDataFolder(lab.folder);
        QVERIFY(!report.allWell);
        QVERIFY2(report.lines.first().contains(u"完整性检查"_s) && !report.lines.first().contains(u"正常"_s),
                 qPrintable(report.lines.join(u'\n')));
    }
};

QTEST_GUILESS_MAIN(TestBackup)
#include "test_backup.moc"
