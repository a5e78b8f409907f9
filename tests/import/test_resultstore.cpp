#include "analyzer/catalogue.h"
#include "common/error.h"
#include "importrig.h"
#include "records/sqlexec.h"
#include "app/station/sqlresultstore.h"
#include "tempstore.h"

#include <QSqlQuery>
#include <QTest>

using namespace Qt::StringLiterals;

class TestResultStore : public QObject
{
    Q_OBJECT

    static QList<cbc::ResultItem> items()
    {
        QList<cbc::ResultItem> list;
        for (const cbc::CatalogueEntry &e : cbc::catalogue())
            list.append({e.code, e.name, u"1.0"_s, e.code == u"WBC"_s ? u"↓"_s : QString(), e.unit, e.range});
        return list;
    }

private slots:
    void completesARowWithItsItems()
    {
        TempStore t;
        cbc::SqlResultStore store(*t.store);
        const qint64 id = store.insertResultSet(u"7"_s, u"a\\0b"_s, u"\r\n"_s, QString());
        QVERIFY(id > 0);
        store.completeResultSet(id, u"0012345"_s, u" 2026-12-01"_s, items());

        QSqlQuery row = cbc::execSql(t.store->database(), u"SELECT hao, \"RBC\", \"PLT\", id2, riqi FROM shuju"_s);
        QVERIFY(row.next());
        QCOMPARE(row.value(0).toString(), u"7"_s);
        QCOMPARE(row.value(1).toString(), u"a\\0b"_s);
        QCOMPARE(row.value(2).toString(), u"\r\n"_s);
        QCOMPARE(row.value(3).toString(), u"0012345"_s);
        QCOMPARE(row.value(4).toString(), u" 2026-12-01"_s);
        QCOMPARE(testsupport::count(*t.store, u"SELECT count(*) FROM bl_suju WHERE hao = '%1'"_s.arg(id)), 20);
        QCOMPARE(testsupport::count(*t.store, u"SELECT count(*) FROM bl_suju WHERE fx IS NULL"_s), 19);
        QCOMPARE(testsupport::count(*t.store, u"SELECT count(*) FROM bl_suju WHERE name = 'P-LCR '"_s), 1);

        store.removeResultSet(id);
        QCOMPARE(testsupport::count(*t.store, u"SELECT count(*) FROM shuju"_s), 0);
        QCOMPARE(testsupport::count(*t.store, u"SELECT count(*) FROM bl_suju"_s), 0);
    }

    // The row update and the 20 items land together or not at all.
    void completionIsAllOrNothing()
    {
        TempStore t;
        cbc::SqlResultStore store(*t.store);
        const qint64 id = store.insertResultSet(u"7"_s, QString(), QString(), QString());
        refuseRbcItems(t.store->database());
        QVERIFY_THROWS_EXCEPTION(cbc::Error, store.completeResultSet(id, u"1"_s, u"d"_s, items()));
        QCOMPARE(testsupport::count(*t.store, u"SELECT count(*) FROM bl_suju"_s), 0);
        QCOMPARE(testsupport::count(*t.store, u"SELECT count(*) FROM shuju WHERE riqi IS NULL AND id2 IS NULL"_s), 1);
    }

    void completingAMissingRowStoresNothing()
    {
        TempStore t;
        cbc::SqlResultStore store(*t.store);
        QVERIFY_THROWS_EXCEPTION(cbc::Error, store.completeResultSet(99, u"1"_s, u"d"_s, items()));
        QCOMPARE(testsupport::count(*t.store, u"SELECT count(*) FROM bl_suju"_s), 0);
    }

    void boundRowsComeInStoredOrder()
    {
        TempStore t;
        cbc::SqlResultStore store(*t.store);
        const QList<cbc::BoundRow> rows = store.boundRows();
        QCOMPARE(rows.size(), 20);
        QCOMPARE(rows[0], cbc::BoundRow(u"4.0"_s, u"10.0"_s));
        QCOMPARE(rows[10], cbc::BoundRow(u"3.0"_s, u"7.0"_s));
        QCOMPARE(rows[19], cbc::BoundRow(u"13.0"_s, u"43.0"_s));
    }
};

QTEST_GUILESS_MAIN(TestResultStore)
#include "test_resultstore.moc"
