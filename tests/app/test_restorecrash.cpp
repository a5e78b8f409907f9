// A restore killed at each of its file steps: whatever the moment, the next start leaves main.db the
// old database or the new one, whole, and `cbcdesk check` finds all well.

#include "app/station/catalogueranges.h"
#include "commandrun.h"
#include "common/datafolder.h"
#include "db/sqlexec.h"
#include "records/datastore.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Creates the directory and the database, then adds resultSets shuju rows, each with 20 bl_suju
// rows in its own transaction. The row count of shuju then tells the two files apart: 1 for the
// old database, 2 for the copy.
void makeDatabase(const QString &file, int resultSets)
{
    QDir().mkpath(QFileInfo(file).absolutePath());
    cbc::DataStore::createDatabase(cbc::ConnectionSpec::sqlite(file), cbc::catalogueRanges());
    cbc::DataStore store(cbc::ConnectionSpec::sqlite(file));
    for (int k = 0; k < resultSets; ++k) {
        cbc::Transaction transaction(store.database());
        const QString id = cbc::execSql(store.database(), u"INSERT INTO shuju (hao, id2) VALUES ('1', 's')"_s)
                               .lastInsertId()
                               .toString();
        for (int item = 0; item < 20; ++item)
            cbc::execSql(store.database(), u"INSERT INTO bl_suju (hao, name, jiegou) VALUES (:id, 'WBC', '5.0')"_s,
                         {{u":id"_s, id}});
        transaction.commit();
    }
}

// Returns -1 when the file cannot be opened or the count cannot be read. The file is opened
// read-only so counting changes nothing. The inner scope ends every handle on the connection
// before removeDatabase, which Qt expects.
int resultSetsIn(const QString &file)
{
    int count = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"count"_s);
        db.setDatabaseName(file);
        db.setConnectOptions(u"QSQLITE_OPEN_READONLY"_s);
        if (db.open()) {
            QSqlQuery query(db);
            if (query.exec(u"SELECT count(*) FROM shuju"_s) && query.next())
                count = query.value(0).toInt();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(u"count"_s);
    return count;
}

} // namespace

class TestRestoreCrash : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Skipped on PostgreSQL, as the message says the restore works on the SQLite file.
        if (!qEnvironmentVariableIsEmpty("CBCDESK_TEST_POSTGRES"))
            QSKIP("a restore works on the SQLite file");
        if (QStandardPaths::findExecutable(u"strace"_s).isEmpty())
            QSKIP("strace is needed to kill the restore at its steps");
        // A container may forbid tracing; then strace cannot run anything at all.
        QProcess probe;
        // Traces a trivial command; a non-zero exit or abnormal end means tracing is forbidden
        // here.
        probe.start(u"strace"_s, {u"-o"_s, u"/dev/null"_s, u"true"_s});
        if (!probe.waitForFinished(30000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
            QSKIP("strace cannot trace a process on this machine");
        QVERIFY(m_dir.isValid());
        m_oldDatabase = m_dir.filePath(u"old/main.db"_s);
        m_copy = m_dir.filePath(u"copy/main-20261213-090000.db"_s);
        // The old database has 1 result set and the copy to restore has 2, as resultSetsIn reads
        // back.
        makeDatabase(m_oldDatabase, 1);
        makeDatabase(m_copy, 2);
    }

    // Each kind of step is killed at its first, second, ... call until the restore runs to its end.
    void killedAtEveryStep_data()
    {
        QTest::addColumn<QString>("calls");
        QTest::newRow("renames") << u"rename,renameat,renameat2"_s;
        QTest::newRow("removals") << u"unlink,unlinkat"_s;
        QTest::newRow("flushes") << u"fsync,fdatasync"_s;
        QTest::newRow("writes") << u"write,pwrite64"_s;
    }
    void killedAtEveryStep()
    {
        QFETCH(QString, calls);
        int kills = 0;
        bool ranToItsEnd = false;
        // Round n kills the restore at its n-th call of the listed kinds, via strace's inject with
        // signal KILL; -f follows child processes too. Once n exceeds the number of such calls,
        // nothing is killed, the restore exits 0 and the loop ends; 400 is the cap.
        for (int n = 1; n <= 400 && !ranToItsEnd; ++n) {
            QTemporaryDir data;
            const cbc::DataFolder folder(data.path());
            QDir().mkpath(QFileInfo(folder.databaseFile()).absolutePath());
            // Each round starts from a fresh copy of the old database in a new folder.
            QVERIFY(QFile::copy(m_oldDatabase, folder.databaseFile()));

            QProcess restore;
            restore.start(u"strace"_s, {u"-f"_s, u"-o"_s, u"/dev/null"_s, u"-e"_s,
                                       u"inject=%1:signal=KILL:when=%2"_s.arg(calls).arg(n), QStringLiteral(CBCDESK_BINARY),
                                       u"restore"_s, u"--data-dir"_s, data.path(), m_copy});
            QVERIFY(restore.waitForFinished(120000));
            ranToItsEnd = restore.exitStatus() == QProcess::NormalExit && restore.exitCode() == 0;
            if (!ranToItsEnd)
                ++kills;

            // The check verb is run afterwards, as the next start would be, and must find all
            // well.
            const CommandRun check = runCbcdesk({u"check"_s, u"--data-dir"_s, data.path()});
            const QString where = u"%1 killed at call %2: "_s.arg(calls).arg(n);
            QVERIFY2(check.status == 0, qPrintable(where + check.out + check.err));
            const int sets = resultSetsIn(folder.databaseFile());
            // Either the old database (1) or the copy (2), whole; -1 or any other count fails.
            QVERIFY2(sets == 1 || sets == 2, qPrintable(where + QString::number(sets)));
            if (ranToItsEnd)
                QCOMPARE(sets, 2);
            // No leftover *.restoring* or *.swap file may remain; QDir::Hidden also lists names
            // starting with a dot.
            const QStringList left = QDir(QFileInfo(folder.databaseFile()).absolutePath())
                                         .entryList({u"*.restoring*"_s, u"*.swap"_s}, QDir::Files | QDir::Hidden);
            QVERIFY2(left.isEmpty(), qPrintable(where + left.join(u", "_s)));
        }
        // The restore must have finished in some round, and at least one earlier round must have
        // been killed, or the injection never struck.
        QVERIFY(ranToItsEnd);
        QVERIFY(kills > 0);
    }

private:
    QTemporaryDir m_dir;
    QString m_oldDatabase;
    QString m_copy;
};

QTEST_GUILESS_MAIN(TestRestoreCrash)
#include "test_restorecrash.moc"
