/*
 * Exercises SqlResultStore on a temporary data store: a result set row is inserted, completed with
 * one item per catalogue entry, and removed, and failures are checked. The failures are a refused
 * item write, a missing row, commits that fail, and a full disk. Each test builds its own
 * TempStore and store, then reads the shuju and bl_suju tables back through countOf or plain
 * queries. items() supplies the completion payload, and errorOf turns a thrown cbc::Error into its
 * text so callers can match the database's wording.
 */
#include "analyzer/catalogue.h"
#include "common/error.h"
#include "importrig.h"
#include "db/sqlexec.h"
#include "records/sqlresultstore.h"
#include "tempstore.h"

#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestResultStore : public QObject
{
    Q_OBJECT

    static QList<cbc::ResultItem> items()
    {
        // Every item carries the value "1.0" and only WBC gets a flag, so the completed set holds
        // one flagged item and the rest have a NULL fx.
        QList<cbc::ResultItem> list;
        for (const cbc::CatalogueEntry &e : cbc::catalogue())
            list.append({e.code, e.name, u"1.0"_s, e.code == u"WBC"_s ? u"↓"_s : QString(), e.unit, e.range});
        return list;
    }

    // The database's text of the error that `step` ends with; fails the test when it ends without one.
    template<typename Step>
    static QString errorOf(Step step)
    {
        try {
            step();
        } catch (const cbc::Error &error) {
            return error.text();
        }
        // No exception gives an empty string, so the callers' contains() checks fail.
        return QString();
    }

private slots:
    void completesARowWithItsItems()
    {
        TempStore t;
        cbc::SqlResultStore store(t.store->db());
        // The histogram texts hold a literal backslash-zero and a CR LF, which must be read back
        // unchanged.
        const qint64 id = store.insertResultSet(u"7"_s, u"a\\0b"_s, u"\r\n"_s, QString());
        QVERIFY(id > 0);
        // The leading zeros of the sample id and the leading blank of the date are stored as
        // given.
        store.completeResultSet(id, u"0012345"_s, u" 2026-12-01"_s, items());

        QSqlQuery row = cbc::execSql(t.store->database(), u"SELECT hao, \"RBC\", \"PLT\", id2, riqi FROM shuju"_s);
        QVERIFY(row.next());
        QCOMPARE(row.value(0).toString(), u"7"_s);
        QCOMPARE(row.value(1).toString(), u"a\\0b"_s);
        QCOMPARE(row.value(2).toString(), u"\r\n"_s);
        QCOMPARE(row.value(3).toString(), u"0012345"_s);
        QCOMPARE(row.value(4).toString(), u" 2026-12-01"_s);
        // Each item's hao holds the set's id, so 20 rows belong to this set.
        QCOMPARE(caserecords::countOf(*t.store, u"SELECT count(*) FROM bl_suju WHERE hao = '%1'"_s.arg(id)), 20);
        QCOMPARE(caserecords::countOf(*t.store, u"SELECT count(*) FROM bl_suju WHERE fx IS NULL"_s), 19);
        // That code keeps its trailing blank through storing.
        QCOMPARE(caserecords::countOf(*t.store, u"SELECT count(*) FROM bl_suju WHERE name = 'P-LCR '"_s), 1);

        // Removing the set also removes its items, which leaves both tables empty.
        store.removeResultSet(id);
        QCOMPARE(caserecords::countOf(*t.store, u"SELECT count(*) FROM shuju"_s), 0);
        QCOMPARE(caserecords::countOf(*t.store, u"SELECT count(*) FROM bl_suju"_s), 0);
    }

    // The row update and the 20 items land together or not at all.
    void completionIsAllOrNothing()
    {
        TempStore t;
        cbc::SqlResultStore store(t.store->db());
        const qint64 id = store.insertResultSet(u"7"_s, QString(), QString(), QString());
        refuseRbcItems(t.store->database());
        // The refused writes must roll back the row update as well, leaving id2 and riqi NULL.
        QVERIFY_THROWS_EXCEPTION(cbc::Error, store.completeResultSet(id, u"1"_s, u"d"_s, items()));
        QCOMPARE(caserecords::countOf(*t.store, u"SELECT count(*) FROM bl_suju"_s), 0);
        QCOMPARE(caserecords::countOf(*t.store, u"SELECT count(*) FROM shuju WHERE riqi IS NULL AND id2 IS NULL"_s), 1);
    }

    void completingAMissingRowStoresNothing()
    {
        TempStore t;
        cbc::SqlResultStore store(t.store->db());
        // A fresh store has no row 99, so completion throws before any item is kept.
        QVERIFY_THROWS_EXCEPTION(cbc::Error, store.completeResultSet(99, u"1"_s, u"d"_s, items()));
        QCOMPARE(caserecords::countOf(*t.store, u"SELECT count(*) FROM bl_suju"_s), 0);
    }

    // A commit that fails (a full disk, a constraint checked only at the commit) ends each write with the
    // database's own text and leaves nothing of it: an insert whose commit failed yields no id.
    void failedCommitsAreReported()
    {
        TempStore t;
        cbc::SqlResultStore store(t.store->db());
        const QSqlDatabase db = t.store->database();
        const qint64 kept = store.insertResultSet(u"7"_s, u"r"_s, u"p"_s, u"w"_s);
        // A deferred foreign key is checked only at commit, so the failure comes from the commit
        // itself.
        cbc::execSql(db, u"CREATE TABLE holder (set_id INTEGER REFERENCES shuju (id) DEFERRABLE INITIALLY DEFERRED)"_s);
        cbc::execSql(db, u"INSERT INTO holder (set_id) VALUES (%1)"_s.arg(kept));
        failCommitsOfNewRowsIn(db, u"shuju"_s);
        const QString insertError = errorOf([&] { store.insertResultSet(u"7"_s, u"r"_s, u"p"_s, u"w"_s); });
        QVERIFY2(insertError.contains(u"foreign key"_s, Qt::CaseInsensitive), qPrintable(insertError));
        // The failed insert left no row behind.
        QCOMPARE(caserecords::countOf(*t.store, u"SELECT count(*) FROM shuju"_s), 1);

        // While holder still points at kept, the delete fails at its commit and the row stays.
        const QString removeError = errorOf([&] { store.removeResultSet(kept); });
        QVERIFY2(removeError.contains(u"foreign key"_s, Qt::CaseInsensitive), qPrintable(removeError));
        QCOMPARE(caserecords::countOf(*t.store, u"SELECT count(*) FROM shuju"_s), 1);

        // Dropping holder clears the way for the next failure, now on commits that add bl_suju
        // rows.
        cbc::execSql(db, u"DROP TABLE holder"_s);
        failCommitsOfNewRowsIn(db, u"bl_suju"_s);
        const QString completeError = errorOf([&] { store.completeResultSet(kept, u"1"_s, u"d"_s, items()); });
        QVERIFY2(completeError.contains(u"foreign key"_s, Qt::CaseInsensitive), qPrintable(completeError));
        QCOMPARE(caserecords::countOf(*t.store, u"SELECT count(*) FROM bl_suju"_s), 0);
        // kept stays uncompleted, with no items.
        QCOMPARE(caserecords::countOf(*t.store, u"SELECT count(*) FROM shuju WHERE id2 IS NULL"_s), 1);
    }

    // A real full disk: the database on a small filesystem that a filler file has filled. The insert
    // fails with the database's text; once space is freed the same store goes on storing.
    void fullDiskIsReported()
    {
        // A server database has no local file that a small filesystem could hold.
        if (TestDatabase::onServer())
            QSKIP("a full disk under a file database");
        QTemporaryDir mountPoint;
        const QString dir = mountPoint.path();
        // The tmpfs is 1 MiB; mounting needs root, so the test skips when mount fails.
        if (QProcess::execute(u"mount"_s, {u"-t"_s, u"tmpfs"_s, u"-o"_s, u"size=1m"_s, u"tmpfs"_s, dir}) != 0)
            QSKIP("no small filesystem can be mounted here (needs root)");
        // The lazy unmount runs on every exit; the inner block closes the database first.
        const auto unmount = qScopeGuard([&] { QProcess::execute(u"umount"_s, {u"-l"_s, dir}); });
        {
            const cbc::ConnectionSpec spec = cbc::ConnectionSpec::sqlite(dir + u"/main.db"_s);
            cbc::DataStore::createDatabase(spec, cbc::catalogueRanges());
            cbc::DataStore dataStore(spec);
            cbc::SqlResultStore store(dataStore.db());
            QFile filler(dir + u"/filler"_s);
            // Unbuffered writes reach the filesystem at once, so the loop ends at the first short
            // write.
            QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
            const QByteArray block(4096, 'x');
            while (filler.write(block) == block.size()) {
            }
            // 64 inserts × 3 histograms × 3000 characters is 576,000 characters, more than the
            // space the filler leaves.
            const QString histogram(3000, u'x');
            const QString error = errorOf([&] {
                for (int i = 0; i < 64; ++i)
                    store.insertResultSet(u"7"_s, histogram, histogram, histogram);
            });
            QVERIFY2(error.contains(u"full"_s), qPrintable(error));
            // Rows stored before the error are counted, so freeing space must add exactly one
            // more.
            const int stored = caserecords::countOf(dataStore, u"SELECT count(*) FROM shuju"_s);
            filler.remove();
            const qint64 id = store.insertResultSet(u"7"_s, histogram, histogram, histogram);
            store.completeResultSet(id, u"1"_s, u"d"_s, items());
            QCOMPARE(caserecords::countOf(dataStore, u"SELECT count(*) FROM shuju"_s), stored + 1);
        }
    }

    void boundRowsComeInStoredOrder()
    {
        TempStore t;
        cbc::SqlResultStore store(t.store->db());
        const QList<cbc::ParameterBound> rows = store.boundRows();
        // Rows come by stored position, one per catalogue entry; the first, middle and last are
        // spot-checked.
        QCOMPARE(rows.size(), 20);
        const auto pair = [](const cbc::ParameterBound &row) { return cbc::BoundRow(row.lower, row.upper); };
        QCOMPARE(pair(rows[0]), cbc::BoundRow(u"4.0"_s, u"10.0"_s));
        QCOMPARE(pair(rows[10]), cbc::BoundRow(u"3.0"_s, u"7.0"_s));
        QCOMPARE(pair(rows[19]), cbc::BoundRow(u"13.0"_s, u"43.0"_s));
    }
};

QTEST_GUILESS_MAIN(TestResultStore)
#include "test_resultstore.moc"
