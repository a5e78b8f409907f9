#include "common/error.h"
#include "messageboxcatcher.h"
#include "records/ui/searchpage.h"
#include "testserver.h"
#include "windowrig.h"

#include <QPushButton>
#include <optional>

using namespace Qt::StringLiterals;

// The PostgreSQL server goes away while the workstation runs, and comes back: the command that meets
// the outage fails with the driver's own text and stores nothing, the next one after the server is
// back works on the same data store, without starting the program again.
class TestServerOutage : public QObject
{
    Q_OBJECT

    struct Window : WindowRig
    {
        void search() { window.searchPage()->searchButton->click(); }
        // A result set is stored whole or not at all: never with some of its 20 items.
        int partlyStoredResultSets()
        {
            return count(u"SELECT count(*) FROM (SELECT hao FROM bl_suju GROUP BY hao HAVING count(*) <> 20) partial"_s);
        }
    };

private slots:
    void initTestCase()
    {
        QVERIFY2(!TestServer::stateFolder().isEmpty(), "runs against the throwaway server of ctest's postgres_outage fixture");
    }

    void postMeetsTheOutageThenStoresOnce()
    {
        TempStore t;
        cbc::Dataset &cases = t.store->caseRecords();
        cases.open();
        cases.insert();
        cases.setValue(u"name"_s, u"王五"_s);
        {
            ServerOutage outage;
            QVERIFY(outage.began());
            try {
                cases.post();
                QFAIL("posting without a server must fail");
            } catch (const cbc::Error &e) {
                QVERIFY2(!e.text().trimmed().isEmpty(), "the driver's own text");
            }
            // While the server is away every command fails the same way, none hangs or crashes.
            QVERIFY_THROWS_EXCEPTION(cbc::Error, t.store->resultSets().open());
            QVERIFY(outage.end());
        }
        cases.post(); // the row typed before the outage is still pending
        QVERIFY(!cases.text(u"no"_s).isEmpty());
        QSqlQuery q = cbc::execSql(t.store->database(), u"SELECT count(*) FROM x WHERE name = '王五'"_s);
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 1);
    }

    void searchShowsTheErrorThenWorksAgain()
    {
        Window w;
        MessageBoxCatcher boxes;
        {
            ServerOutage outage;
            QVERIFY(outage.began());
            w.search();
            QTRY_COMPARE(boxes.texts().size(), 1);
            QVERIFY2(!boxes.texts()[0].trimmed().isEmpty(), "the driver's own text");
            QVERIFY(outage.end());
        }
        w.search();
        QCOMPARE(boxes.texts().size(), 1);
        QCOMPARE(w.t.store->caseRecords().rowCount(), 1);
    }

    // A restart while nobody used the window: the next search finds the server back and works at
    // once, with no message about the connection the restart cut.
    void searchAfterARestartWhileIdleWorksAtOnce()
    {
        Window w;
        MessageBoxCatcher boxes;
        {
            ServerOutage outage;
            QVERIFY(outage.began());
            QVERIFY(outage.end());
        }
        w.search();
        QCOMPARE(boxes.texts(), QStringList());
        QCOMPARE(w.t.store->caseRecords().rowCount(), 1);
    }

    // A restart while a long list shows its first screen: reading on fails with the driver's text
    // rather than ending the list early as if it held no more, and the list opened again holds all.
    void aListReadPartWayMeetsTheRestart()
    {
        TempStore t;
        cbc::execSql(t.store->database(), u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 600) "
                                          "INSERT INTO x (name, \"date\") SELECT 'p' || i, '2026-12-01' FROM n"_s);
        cbc::Dataset &cases = t.store->caseRecords();
        cases.setStatement(u"select * from x order by no"_s);
        cases.open();
        QVERIFY(cases.canFetchMore());
        {
            ServerOutage outage;
            QVERIFY(outage.began());
            QVERIFY(outage.end());
        }
        QVERIFY_THROWS_EXCEPTION(cbc::Error, cases.fetchAll());
        cases.close();
        cases.open();
        cases.fetchAll();
        QCOMPARE(cases.rowCount(), 600);
        QCOMPARE(cases.valueAt(599, u"name"_s).toString(), u"p600"_s);
    }

    // An import whose storing stage cannot reach the server fails like any failed import: the
    // received bytes are saved as a capture and the operator is told; the next import stores.
    void importStageMeetsTheOutage_data()
    {
        QTest::addColumn<int>("stage");
        QTest::newRow("stage 0 inserts the result set") << 0;
        QTest::newRow("stage 4 stores the result items") << 4;
    }
    void importStageMeetsTheOutage()
    {
        QFETCH(int, stage);
        Window w;
        MessageBoxCatcher boxes;
        cbc::ImportDriver &driver = w.window.station().driver();
        driver.receiveChunk(Fixture::get().bytes);
        {
            std::optional<ServerOutage> outage;
            // The staging timer stops at the failed stage: no tick after that.
            for (int tick = 0; tick < 6 && driver.isTimerActive(); ++tick) {
                if (tick == stage) {
                    outage.emplace();
                    QVERIFY(outage->began());
                }
                driver.tick();
            }
            QTRY_COMPARE(boxes.texts().size(), 1);
            QVERIFY2(boxes.texts()[0].startsWith(u"样本未导入"_s), qPrintable(boxes.texts()[0]));
            QVERIFY2(boxes.texts()[0].contains(QDir::toNativeSeparators(w.t.dir.path() + u"/captures/"_s)),
                     qPrintable(boxes.texts()[0]));
            QVERIFY(outage->end());
        }
        QCOMPARE(w.count(u"SELECT count(*) FROM bl_suju"_s), 0);

        w.receive(Fixture::get().bytes);
        QCOMPARE(boxes.texts().size(), 1);
        QCOMPARE(w.count(u"SELECT count(*) FROM bl_suju"_s), 20);
        QCOMPARE(w.partlyStoredResultSets(), 0);
    }
};

QTEST_MAIN(TestServerOutage)
#include "test_serveroutage.moc"
