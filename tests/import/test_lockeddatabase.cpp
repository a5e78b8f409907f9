#include "common/error.h"
#include "importrig.h"

#include <QSqlDatabase>
#include <QSqlError>

using namespace Qt::StringLiterals;

namespace {

// Another program holding the database's write lock, from now until release(): on SQLite a write
// transaction, on a server both result tables locked against every change.
class WriteLock
{
public:
    explicit WriteLock(const QString &file)
        : m_name(cbc::openConnection(TestDatabase::spec(file), u"other program"_s, false))
    {
        QSqlDatabase db = QSqlDatabase::database(m_name);
        const QStringList statements = TestDatabase::onServer()
                                           ? QStringList{u"BEGIN"_s, u"LOCK TABLE shuju, bl_suju IN EXCLUSIVE MODE"_s}
                                           : QStringList{u"BEGIN IMMEDIATE"_s};
        for (const QString &statement : statements) {
            QSqlQuery query(db);
            if (!query.exec(statement))
                qFatal("cannot take the write lock: %s", qPrintable(query.lastError().text()));
        }
    }
    ~WriteLock()
    {
        release();
        cbc::closeConnection(m_name);
    }
    void release()
    {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        if (db.isOpen()) {
            QSqlQuery(db).exec(u"COMMIT"_s);
            db.close();
        }
    }

private:
    QString m_name;
};

// The database's own words for a lock that did not go.
QString lockText()
{
    return TestDatabase::onServer() ? u"lock timeout"_s : u"database is locked"_s;
}

} // namespace

// A database that another program holds locked is waited for, tick after tick, before the import fails.
class TestLockedDatabase : public QObject
{
    Q_OBJECT

private slots:
    // A lock that goes within the wait: the result set is stored as if nothing had happened.
    void lockThatGoesIsWaitedFor_data()
    {
        QTest::addColumn<bool>("afterStageZero");
        QTest::newRow("stage 0 meets it") << false;
        QTest::newRow("stage 4 meets it") << true;
    }
    void lockThatGoesIsWaitedFor()
    {
        QFETCH(bool, afterStageZero);
        ImportRig rig;
        std::unique_ptr<WriteLock> lock;
        if (!afterStageZero)
            lock = std::make_unique<WriteLock>(rig.t.file);
        rig.deliver(Fixture::get().bytes);
        rig.advance(1500);
        QCOMPARE(rig.import.pendingResultSetId().has_value(), afterStageZero);
        if (afterStageZero)
            lock = std::make_unique<WriteLock>(rig.t.file);
        rig.advance(5000);
        QVERIFY(rig.failures.isEmpty());
        QVERIFY(rig.stored.isEmpty());
        QVERIFY(rig.driver.isTimerActive());

        lock->release();
        rig.advance(7000);
        QVERIFY2(rig.failures.isEmpty(), qPrintable(rig.failures.join(u'\n')));
        QCOMPARE(rig.stored.size(), 1);
        QCOMPARE(rig.resultSets(), 1);
        QCOMPARE(rig.resultItems(), 20);
        QCOMPARE(rig.captureFiles(), 0);
        QVERIFY(rig.idleAndEmpty());
    }

    // A lock that outlasts the wait fails the import with the database's own text; the sample is kept.
    void lockThatStaysFailsTheImport()
    {
        ImportRig rig;
        rig.driver.setLockPatience(3000);
        WriteLock lock(rig.t.file);
        rig.deliver(Fixture::get().bytes);
        rig.advance(6000);
        QCOMPARE(rig.failures.size(), 1);
        QVERIFY2(rig.failures[0].contains(lockText()) && rig.failures[0].contains(u"锁定"_s), qPrintable(rig.failures[0]));
        QCOMPARE(rig.captures.size(), 1);
        QCOMPARE(rig.captureBytes(0), Fixture::get().bytes);
        lock.release();
        QCOMPARE(rig.resultSets(), 0);
        QVERIFY(rig.idleAndEmpty());
    }

    // When the lock came after stage 0 and stays, the row cannot be removed either: it stays named in
    // the pending file, and the next start removes it and keeps the sample as a capture.
    void rowLeftByALockIsRemovedAtTheNextStart()
    {
        ImportRig rig;
        QStringList failures;
        QString pending;
        {
            OtherRun run(rig);
            run.station->driver().setLockPatience(3000);
            QObject::connect(&run.import(), &cbc::StagedImport::importFailed, [&](const QString &m) { failures << m; });
            run.deliver(Fixture::get().bytes);
            run.advance(1500);
            pending = rig.pendingFile(*run.import().pendingResultSetId());
            WriteLock lock(rig.t.file);
            run.advance(8000);
        } // the program ends
        QCOMPARE(failures.size(), 1);
        QVERIFY2(failures[0].contains(u"无法删除"_s) && failures[0].contains(QDir::toNativeSeparators(pending)),
                 qPrintable(failures[0]));
        QCOMPARE(rig.resultSets(), 1);
        QVERIFY(QFileInfo::exists(pending));

        // The next start.
        const QStringList told = rig.import.recoverInterruptedImports();
        QCOMPARE(told.size(), 1);
        QCOMPARE(rig.resultSets(), 0);
        QVERIFY(!QFileInfo::exists(pending));
        const QStringList files = QDir(rig.capturesDir).entryList(QDir::Files);
        QCOMPARE(files.size(), 1);
        QVERIFY(told[0].contains(files[0]));
    }
};

QTEST_MAIN(TestLockedDatabase)
#include "test_lockeddatabase.moc"
