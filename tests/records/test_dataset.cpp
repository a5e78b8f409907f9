#include "common/error.h"
#include "records/datastore.h"
#include "tempstore.h"

#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>

using namespace Qt::StringLiterals;
using cbc::Dataset;

class TestDataset : public QObject
{
    Q_OBJECT

    static int countRows(TempStore &t, const QString &table)
    {
        QSqlQuery q(t.store->database());
        q.exec(u"SELECT count(*) FROM "_s + table);
        q.next();
        return q.value(0).toInt();
    }

    static void addCase(Dataset &cases, const QString &name)
    {
        cases.insert();
        cases.setValue(u"name"_s, name);
        cases.setValue(u"date"_s, QDate(2026, 12, 1));
        cases.post();
    }

private slots:
    void postedInsertHasItsKeyAtOnce()
    {
        TempStore t;
        Dataset &cases = t.store->caseRecords();
        cases.open();
        addCase(cases, u"张三"_s);
        const QString no = cases.text(u"no"_s);
        QVERIFY(!no.isEmpty());
        QCOMPARE(cases.state(), Dataset::State::Browse);

        // A result set inserted right after takes that key as its hao.
        Dataset &sets = t.store->resultSets();
        sets.open();
        sets.insert();
        sets.setValue(u"hao"_s, cases.text(u"no"_s));
        sets.post();
        QCOMPARE(sets.text(u"hao"_s), no);
        QVERIFY(sets.text(u"id"_s).toInt() > 0);
        QCOMPARE(cases.date(u"date"_s), QDate(2026, 12, 1));
    }

    void editOnEmptyDatasetStartsNewRow()
    {
        TempStore t;
        Dataset &cases = t.store->caseRecords();
        cases.open();
        QVERIFY(cases.isEmpty());
        cases.edit();
        QCOMPARE(cases.state(), Dataset::State::Insert);
        cases.setValue(u"name"_s, u"李四"_s);
        cases.post();
        QCOMPARE(countRows(t, u"x"_s), 1);
    }

    void editWhileEditingKeepsPendingValues()
    {
        TempStore t;
        Dataset &cases = t.store->caseRecords();
        cases.open();
        addCase(cases, u"a"_s);
        cases.edit();
        cases.setValue(u"name"_s, u"b"_s);
        cases.edit();
        QCOMPARE(cases.text(u"name"_s), u"b"_s);
    }

    void movingTheCurrentRowFinishesAPendingChange_data()
    {
        QTest::addColumn<bool>("changeField");
        QTest::addColumn<QString>("expectedName");
        QTest::newRow("changed: posted") << true << u"changed"_s;
        QTest::newRow("unchanged: discarded") << false << u"first"_s;
    }
    void movingTheCurrentRowFinishesAPendingChange()
    {
        QFETCH(bool, changeField);
        QFETCH(QString, expectedName);
        TempStore t;
        Dataset &cases = t.store->caseRecords();
        cases.open();
        addCase(cases, u"first"_s);
        addCase(cases, u"second"_s);
        cases.first();
        cases.edit();
        if (changeField)
            cases.setValue(u"name"_s, u"changed"_s);
        cases.next();
        QCOMPARE(cases.state(), Dataset::State::Browse);
        cases.setStatement(u"select * from x order by no"_s);
        cases.open();
        QCOMPARE(cases.text(u"name"_s), expectedName);
    }

    void insertFinishesPendingInsert_data()
    {
        QTest::addColumn<bool>("changeField");
        QTest::addColumn<int>("rowsAfter");
        QTest::newRow("changed new row is posted") << true << 1;
        QTest::newRow("untouched new row is dropped") << false << 0;
    }
    void insertFinishesPendingInsert()
    {
        QFETCH(bool, changeField);
        QFETCH(int, rowsAfter);
        TempStore t;
        Dataset &cases = t.store->caseRecords();
        cases.open();
        cases.insert();
        if (changeField)
            cases.setValue(u"name"_s, u"x"_s);
        cases.insert();
        cases.cancel();
        QCOMPARE(countRows(t, u"x"_s), rowsAfter);
    }

    void closeDiscardsPendingChange()
    {
        TempStore t;
        Dataset &cases = t.store->caseRecords();
        cases.open();
        addCase(cases, u"kept"_s);
        cases.setValue(u"name"_s, u"typed"_s);
        QCOMPARE(cases.state(), Dataset::State::Edit);
        cases.close();
        cases.open();
        QCOMPARE(cases.text(u"name"_s), u"kept"_s);
    }

    void boundViewsHandTheirTextOnPost()
    {
        TempStore t;
        Dataset &cases = t.store->caseRecords();
        cases.open();
        addCase(cases, u"old"_s);
        QString viewText = u"from the view"_s;
        connect(&cases, &Dataset::aboutToPost, &cases, [&] { cases.setValue(u"keshi"_s, viewText); });
        cases.edit();
        cases.post();
        cases.close();
        cases.open();
        QCOMPARE(cases.text(u"keshi"_s), viewText);
    }

    void deleteMovesToNextOrPrevious()
    {
        TempStore t;
        Dataset &cases = t.store->caseRecords();
        cases.open();
        for (const auto &n : {u"a"_s, u"b"_s, u"c"_s})
            addCase(cases, n);
        cases.moveTo(1);
        cases.remove();
        QCOMPARE(cases.text(u"name"_s), u"c"_s);
        cases.remove();
        QCOMPARE(cases.text(u"name"_s), u"a"_s);
        cases.remove();
        QVERIFY(cases.isEmpty());
        QVERIFY_THROWS_EXCEPTION(cbc::Error, cases.remove());
        QCOMPARE(countRows(t, u"x"_s), 0);
    }

    void snapshotDoesNotSeeChangesMadeElsewhere()
    {
        TempStore t;
        Dataset &cases = t.store->caseRecords();
        cases.open();
        QSqlQuery q(t.store->database());
        QVERIFY(q.exec(u"INSERT INTO x (name) VALUES ('elsewhere')"_s));
        QCOMPARE(cases.rowCount(), 0);
        cases.close();
        cases.open();
        QCOMPARE(cases.rowCount(), 1);
    }

    void statementChangeClosesAndKeepsParameters()
    {
        TempStore t;
        Dataset &cases = t.store->caseRecords();
        cases.open();
        addCase(cases, u"it's"_s);
        cases.setStatement(u"select * from x where name = :n"_s);
        QVERIFY(!cases.isOpen());
        cases.setParameter(u"n"_s, u"it's"_s);
        cases.addLine(u" and no > 0"_s);
        cases.open();
        QCOMPARE(cases.rowCount(), 1);
    }

    void walkingRowsReachesTheEnd()
    {
        TempStore t;
        Dataset &ranges = t.store->ranges();
        int count = 0;
        for (ranges.first(); !ranges.atEnd(); ranges.next())
            ++count;
        QCOMPARE(count, 20);
    }

    void faultsCarryTheDatabaseText()
    {
        TempStore t;
        Dataset &cases = t.store->caseRecords();
        cases.setStatement(u"select * from x where name = 'it's'"_s);
        try {
            cases.open();
            QFAIL("a malformed statement must fail");
        } catch (const cbc::Error &e) {
            QVERIFY(!e.text().isEmpty());
        }
        QVERIFY(!cases.isOpen());
        QVERIFY_THROWS_EXCEPTION(cbc::Error, cases.edit());
    }
};

QTEST_GUILESS_MAIN(TestDataset)
#include "test_dataset.moc"
