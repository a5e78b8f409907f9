/*
 * Qt Test suite for cbc::Dataset, the row-list layer that the store hands out for case records
 * (table x), result sets, result items (bl_suju), ranges and settings. Every test builds its own
 * TempStore and drives a dataset through open, insert, edit, post, cancel, moving and removing. It
 * then checks the dataset's state and rows, or reads the tables directly with QSqlQuery to see
 * what was really written. The helpers below seed rows in bulk or open long lists. The data-driven
 * tests pass UseList lambdas, so one check can follow several ways of using a list, and some tests
 * skip or add limits when TestDatabase::onServer() reports a server engine.
 */
#include "caserecords.h"
#include "common/databasebusy.h"
#include "common/error.h"
#include "db/sqlitefile.h"
#include "records/datastore.h"
#include "tempstore.h"
#include "db/sqlexec.h"

#include <QLocale>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <functional>

using namespace Qt::StringLiterals;
using cbc::Dataset;

// Something done with a list of a fresh store.
using UseList = std::function<void(TempStore &)>;
// Registers UseList as a metatype so it can be a QTest column through addColumn<UseList> and be
// read back with QFETCH.
Q_DECLARE_METATYPE(UseList)

class TestDataset : public QObject
{
    Q_OBJECT

    static int countRows(TempStore &t, const QString &table) { return caserecords::count(t.store->database(), table); }

    // Every case added this way is dated 2026-12-01, which later tests compare against with
    // cases.date("date").
    static void addCase(Dataset &cases, const QString &name) { caserecords::post(cases, name, QDate(2026, 12, 1)); }

    // 600 case records p1 … p600, listed in the order they were stored: more than a first read.
    static Dataset &openSixHundredCases(TempStore &t)
    {
        // Inserts all 600 rows in one statement using a recursive CTE, naming them p1 to p600. The
        // helper uses qFatal rather than QVERIFY because QVERIFY expands to a plain return, which
        // cannot compile in a function that returns a reference.
        QSqlQuery q(t.store->database());
        if (!q.exec(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 600) "
                    "INSERT INTO x (name, \"date\") SELECT 'p' || i, '2026-12-01' FROM n"_s))
            qFatal("%s", qPrintable(q.lastError().text()));
        Dataset &cases = t.store->caseRecords();
        // Ordering by no keeps the rows in insertion order, so the last row read is p600 and row
        // 599 holds p600.
        cases.setStatement(u"select * from x order by no"_s);
        // Opening reads only the first Dataset::kFirstRows rows, so canFetchMore() stays true for
        // a list of 600.
        cases.open();
        return cases;
    }

    // Adds count rows to bl_suju, all with the given hao and the name WBC. The hao is bound as a
    // parameter, not pasted into the SQL.
    static void addItems(TempStore &t, const QString &resultSet, int count)
    {
        for (int i = 0; i < count; ++i)
            cbc::execSql(t.store->database(), u"INSERT INTO bl_suju (hao, name) VALUES (:hao, 'WBC')"_s,
                         {{u":hao"_s, resultSet}});
    }

    // Callers add exactly three rows first. With either Rows hint, the list must end up holding
    // all three rows with nothing left to fetch.
    static void listRows(Dataset &list, const QString &hao, Dataset::Rows expected)
    {
        list.setStatement(u"select * from %1 where hao=:hao"_s.arg(list.table()));
        list.setParameter(u"hao"_s, hao);
        list.open(expected);
        QCOMPARE(list.rowCount(), 3);
        QVERIFY(!list.canFetchMore());
    }

private slots:
    void initTestCase()
    {
        // This runs once before any test. The dates typed as "2026/3/5" below depend on this
        // locale's short format.
        QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China)); // short date format yyyy/M/d
    }

    // The key that the database assigns to a posted insert must be readable as soon as post()
    // returns, and the dataset must be back in Browse.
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
        // Posting through the result-set dataset leaves the case record's stored date unchanged.
        QCOMPARE(cases.date(u"date"_s), QDate(2026, 12, 1));
    }

    // edit() on an empty dataset has no row to change, so it starts an insert instead.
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
        // A raw count shows that post() really wrote the new row.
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
        // A second edit() while already editing must not reload the row and lose the pending "b".
        cases.edit();
        QCOMPARE(cases.text(u"name"_s), u"b"_s);
    }

    // Moving away posts an edit only if a field was changed; an edit with no change is dropped.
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
        // next() finishes the pending edit and leaves the dataset in Browse.
        cases.next();
        QCOMPARE(cases.state(), Dataset::State::Browse);
        // Reopening reads the table again, ordered by no, so the first row shows whether the edit
        // reached the database.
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
        // The second insert() finishes the first pending insert: it is posted if a field was set,
        // otherwise dropped. cancel() then drops the second, untouched row.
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
        // setValue() without a prior edit() puts the current row into Edit by itself.
        cases.setValue(u"name"_s, u"typed"_s);
        QCOMPARE(cases.state(), Dataset::State::Edit);
        // close() drops the pending change, so after reopening the stored name "kept" is still
        // there.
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
        // aboutToPost is emitted before the row is written, so a value set from the handler is
        // stored along with the rest. The lambda captures viewText by reference.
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
        // Rows are indexed from 0, so this selects "b". Removing "b" moves to the next row, "c".
        // Removing "c", the last row, moves back to "a". Removing on the now empty list throws
        // cbc::Error.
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
        // This insert runs on the same connection while the list is open. The open list keeps the
        // rows it read, so the new row only appears after close and reopen.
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
        // Changing the statement closes the dataset. The parameter set afterwards and the added
        // line both take effect at the next open; the apostrophe shows the value is bound, not
        // spliced into the SQL.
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
        // open() is never called here. Walking with first() and next() must still visit all 20
        // rows that a fresh store holds.
        Dataset &ranges = t.store->ranges();
        int count = 0;
        for (ranges.first(); !ranges.atEnd(); ranges.next())
            ++count;
        QCOMPARE(count, 20);
    }

    // Six typings of the same day, 5 March 2026. Every one must be stored in the single form
    // 2026-03-05.
    void dayFieldStoresOneFormWhateverIsTyped_data()
    {
        QTest::addColumn<QVariant>("typed");
        QTest::newRow("short date format") << QVariant(u"2026/3/5"_s);
        QTest::newRow("stored form") << QVariant(u"2026-03-05"_s);
        QTest::newRow("stored form with a time") << QVariant(u"2026-03-05T00:00:00.000"_s);
        QTest::newRow("blanks around") << QVariant(u" 2026/3/5 "_s);
        QTest::newRow("a date") << QVariant(QDate(2026, 3, 5));
        QTest::newRow("a date and time") << QVariant(QDateTime(QDate(2026, 3, 5), QTime(14, 30)));
    }
    void dayFieldStoresOneFormWhateverIsTyped()
    {
        QFETCH(QVariant, typed);
        TempStore t;
        Dataset &cases = t.store->caseRecords();
        cases.open();
        cases.insert();
        cases.setValue(u"date"_s, typed);
        cases.post();
        QSqlQuery q(t.store->database());
        // Using BETWEEN with equal bounds compares text, so the count is 1 only if post() stored
        // exactly "2026-03-05", with no time and no other format.
        QVERIFY(q.exec(u"SELECT count(*) FROM x WHERE \"date\" BETWEEN '2026-03-05' AND '2026-03-05'"_s));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 1);
        QCOMPARE(cases.date(u"date"_s), QDate(2026, 3, 5));
    }

    void textThatIsNoDateIsRefusedAtPost_data()
    {
        QTest::addColumn<bool>("onNewRow");
        QTest::newRow("new row") << true;
        QTest::newRow("stored row") << false;
    }
    void textThatIsNoDateIsRefusedAtPost()
    {
        QFETCH(bool, onNewRow);
        TempStore t;
        Dataset &cases = t.store->caseRecords();
        cases.open();
        if (!onNewRow)
            addCase(cases, u"a"_s);
        // An empty list gives Insert on edit(); a list with a stored row gives Edit.
        const Dataset::State editing = onNewRow ? Dataset::State::Insert : Dataset::State::Edit;
        cases.edit();
        cases.setValue(u"name"_s, u"b"_s);
        // Three texts that are not dates: plain words, an impossible month and day, and a valid
        // date followed by a stray character.
        for (const QString &bad : {u"not a date"_s, u"2026/13/45"_s, u"2026-03-05x"_s}) {
            cases.setValue(u"date"_s, bad);
            QCOMPARE(cases.text(u"date"_s), bad); // the box keeps showing what was typed
            try {
                // post() must throw a cbc::Error whose text says the value is not a valid date.
                // The dataset keeps its editing state so the typing can be corrected.
                cases.post();
                QFAIL("a text that is no date must be refused");
            } catch (const cbc::Error &e) {
                QVERIFY2(e.text().contains(u"不是有效的日期"_s), qPrintable(e.text()));
            }
            QCOMPARE(cases.state(), editing);
            // Moving to another row tries to finish the edit, so it meets the same refusal and
            // throws as well.
            QVERIFY_THROWS_EXCEPTION(cbc::Error, cases.first()); // nor is it posted by moving away
            QCOMPARE(cases.state(), editing);
        }
        // Nothing was written: no row for a new row, and the stored row keeps its old values.
        QCOMPARE(countRows(t, u"x"_s), onNewRow ? 0 : 1);
        // Once a valid date is typed, post() succeeds and keeps the name set before the refusals.
        cases.setValue(u"date"_s, u"2026/3/5"_s);
        cases.post();
        QCOMPARE(cases.date(u"date"_s), QDate(2026, 3, 5));
        QCOMPARE(cases.text(u"name"_s), u"b"_s);
    }

    void rowBeingInsertedIsListedAsTheCurrentRow()
    {
        TempStore t;
        Dataset &cases = t.store->caseRecords();
        cases.open();
        addCase(cases, u"a"_s);
        addCase(cases, u"b"_s);
        cases.first();
        // Counts rowsReset emissions; insert() and cancel() are each expected to emit exactly one.
        QSignalSpy resets(&cases, &Dataset::rowsReset);
        cases.insert();
        // The row being inserted is listed after the two stored rows, at index 2, and becomes the
        // current row. valueAt() reads its pending value, as it does for stored rows.
        QCOMPARE(cases.listedRowCount(), 3);
        QCOMPARE(cases.currentRow(), 2);
        cases.setValue(u"name"_s, u"new"_s);
        QCOMPARE(cases.valueAt(2, u"name"_s).toString(), u"new"_s);
        QCOMPARE(cases.valueAt(0, u"name"_s).toString(), u"a"_s);
        QCOMPARE(resets.count(), 1);
        cases.cancel();
        QCOMPARE(cases.listedRowCount(), 2);
        // cancel() removes the listed new row and returns to row 0, which was current before the
        // insert.
        QCOMPARE(cases.currentRow(), 0);
        QCOMPARE(resets.count(), 2);
    }

    void openingAStatementWithoutRowsDoesNotRunIt()
    {
        TempStore t;
        Dataset &items = t.store->resultItems();
        QSqlQuery q(t.store->database());
        QVERIFY(q.exec(u"INSERT INTO bl_suju (hao, name) VALUES ('7', 'WBC'), ('7', 'RBC'), ('8', 'WBC')"_s));
        // execute() runs a statement that returns no rows without opening the dataset, here
        // deleting both rows with hao 7 and leaving one.
        items.setStatement(u"DELETE  from bl_suju where hao=:hao"_s);
        items.setParameter(u"hao"_s, u"7"_s);
        items.execute();
        QVERIFY(!items.isOpen());
        QCOMPARE(countRows(t, u"bl_suju"_s), 1);
        QVERIFY(q.exec(u"INSERT INTO bl_suju (hao, name) VALUES ('7', 'HGB')"_s));
        try {
            // open() on a statement that returns no records must throw a cbc::Error saying so,
            // without running the statement.
            items.open();
            QFAIL("a DELETE cannot be opened as a list");
        } catch (const cbc::Error &e) {
            QVERIFY2(e.text().contains(u"不返回记录"_s), qPrintable(e.text()));
        }
        QVERIFY(!items.isOpen());
        // Two rows means the DELETE was not run again, because the HGB row added after execute()
        // is still there.
        QCOMPARE(countRows(t, u"bl_suju"_s), 2); // not run a second time
        // After the refused open, the same dataset can take a new statement and open normally.
        items.setStatement(u"select * from bl_suju"_s);
        items.open();
        QCOMPARE(items.rowCount(), 2);
    }

    void rowsAreReadAsTheyAreReached()
    {
        TempStore t;
        Dataset &cases = openSixHundredCases(t);
        // Only the first Dataset::kFirstRows rows are read at open.
        QCOMPARE(cases.rowCount(), Dataset::kFirstRows);
        QVERIFY(cases.canFetchMore());
        QSignalSpy fetched(&cases, &Dataset::rowsAboutToBeFetched);
        QStringList names;
        // Walking with next() reads the remaining rows as it reaches them, emitting
        // rowsAboutToBeFetched. The first emission's first argument is kFirstRows.
        for (cases.first(); !cases.atEnd(); cases.next())
            names << cases.text(u"name"_s);
        QCOMPARE(names.size(), 600);
        QCOMPARE(names.last(), u"p600"_s);
        QVERIFY(!cases.canFetchMore());
        QCOMPARE(fetched.first().at(0).toInt(), Dataset::kFirstRows);

        // A new row, once stored, is listed once, however far the list had been read.
        cases.close();
        cases.open();
        cases.insert();
        cases.setValue(u"name"_s, u"new"_s);
        cases.setValue(u"date"_s, QDate(2026, 12, 1));
        // Posting a new row leaves the list fully read: 601 rows with the new row listed once at
        // index 600, not a second time when the rest is read.
        cases.post();
        QCOMPARE(cases.rowCount(), 601);
        QVERIFY(!cases.canFetchMore());
        QCOMPARE(cases.currentRow(), 600);
    }

    // The window opens the result-set list while the case-record list is still being read: the case
    // records must all come, whatever ran on the database in between.
    void aListReadPartWayKeepsItsRowsWhenAnotherListOpens()
    {
        TempStore t;
        Dataset &cases = openSixHundredCases(t);
        QVERIFY(cases.canFetchMore());
        Dataset &sets = t.store->resultSets();
        // Opening and posting through another dataset on the same database, while cases still has
        // rows unread, must not cut off those rows.
        sets.open();
        sets.insert();
        sets.setValue(u"hao"_s, u"1"_s);
        sets.post();
        // fetchAll() reads everything that is left, so all 600 rows and the final p600 must
        // arrive.
        cases.fetchAll();
        QCOMPARE(cases.rowCount(), 600);
        QCOMPARE(cases.valueAt(599, u"name"_s).toString(), u"p600"_s);
    }

    // A long list given up after its first screen: the next statement through the same dataset runs
    // as if nothing had happened (on PostgreSQL the rows not read are still on their way).
    void aListGivenUpPartWayLeavesItsConnectionReady()
    {
        TempStore t;
        Dataset &cases = t.store->caseRecords();
        // Produces 20000 rows, far more than the first read, so plenty are left unread when the
        // list is closed.
        const QString manyRows = u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
                                 "SELECT i FROM n"_s;
        for (int round = 0; round < 3; ++round) {
            cases.setStatement(manyRows);
            cases.open();
            QVERIFY(cases.canFetchMore());
            // Closed with rows still unread. The next statement on the same dataset must return
            // its own result, count 0 on the empty x, each of the three rounds.
            cases.close();
            cases.setStatement(u"SELECT count(*) AS c FROM x"_s);
            cases.open();
            QCOMPARE(cases.value(u"c"_s).toInt(), 0);
            cases.close();
        }
    }

    // Another workstation changing the schema (a newer version's upgrade) waits for every list that
    // still reads a table. A list that holds all its rows, or was left, or failed, must not keep it
    // waiting: on PostgreSQL its transaction has to be over.
    void aListDoneWithHoldsUpNoSchemaChange_data()
    {
        // Each row is one way a list can end: read whole, read to its end, left part-way, or
        // failed.
        QTest::addColumn<UseList>("useList");
        QTest::newRow("a handful of rows, read whole") << UseList([](TempStore &t) {
            addItems(t, u"7"_s, 3);
            listRows(t.store->resultItems(), u"7"_s, Dataset::Rows::Few);
        });
        QTest::newRow("fewer rows than a screen, read to the end") << UseList([](TempStore &t) {
            addItems(t, u"7"_s, 3);
            listRows(t.store->resultItems(), u"7"_s, Dataset::Rows::Many);
        });
        QTest::newRow("a long list, read to the end") << UseList([](TempStore &t) {
            openSixHundredCases(t).fetchAll();
        });
        QTest::newRow("a long list, left after its first screen")
            << UseList([](TempStore &t) { openSixHundredCases(t).close(); });
        QTest::newRow("a statement that fails") << UseList([](TempStore &t) {
            Dataset &cases = t.store->caseRecords();
            cases.setStatement(u"select * from x where nosuch = 1"_s);
            // A statement naming a column that does not exist makes open() throw.
            QVERIFY_THROWS_EXCEPTION(cbc::Error, cases.open());
        });
    }
    void aListDoneWithHoldsUpNoSchemaChange()
    {
        QFETCH(UseList, useList);
        TempStore t;
        useList(t);
        // A second connection stands in for another workstation, so the ALTERs below compete with
        // whatever the first connection still holds.
        const QString other = cbc::openConnection(t.connection(), u"other-workstation"_s, false);
        {
            QSqlDatabase db = QSqlDatabase::database(other);
            if (TestDatabase::onServer())
                cbc::execSql(db, u"SET lock_timeout = '5s'"_s); // a held lock fails the test, not hangs it
            QSqlQuery alter(db);
            // Both tables that the lambdas read must accept a schema change, which shows no
            // finished or failed list still holds a lock on them.
            QVERIFY2(alter.exec(u"ALTER TABLE bl_suju ADD COLUMN later text"_s), qPrintable(alter.lastError().text()));
            QVERIFY2(alter.exec(u"ALTER TABLE x ADD COLUMN later text"_s), qPrintable(alter.lastError().text()));
        }
        // The inner block ends the local QSqlDatabase handle before closeConnection runs, so no
        // copy of the connection is still in use.
        cbc::closeConnection(other);
    }

    // A statement's last line may end in a comment: nothing sent after it may be taken into it.
    void aStatementEndingInACommentOpens()
    {
        TempStore t;
        Dataset &cases = t.store->caseRecords();
        cases.setStatement(u"select no from x"_s);
        // The appended line ends in a "--" comment. The parameter binding and anything sent after
        // this line must not end up inside it. The table is empty, so the open list is empty.
        cases.addLine(u"where no > :least -- every record after it"_s);
        cases.setParameter(u"least"_s, 0);
        cases.open();
        QVERIFY(cases.isOpen());
        QVERIFY(cases.isEmpty());
    }

    void heldRowsKeepEveryValue()
    {
        TempStore t;
        Dataset &sets = t.store->resultSets();
        QSqlQuery q(t.store->database());
        // Text with a backslash, a zero character and a non-ASCII letter, an empty id2 and a NULL
        // riqi. The checks below show the empty string stays non-null and NULL stays null.
        QVERIFY(q.exec(u"INSERT INTO shuju (hao, \"RBC\", id2, riqi) VALUES ('12', 'a\\0b\u00ff', '', NULL)"_s));
        // A blob bound as a parameter: the literal syntax for bytes differs between the engines.
        QVERIFY(q.prepare(u"INSERT INTO reportname (hospital, icon) VALUES ('h', :icon)"_s));
        // The length 3 is given explicitly because the bytes contain a zero, which would otherwise
        // end the array early.
        q.bindValue(u":icon"_s, QByteArray("\x00\xff\x10", 3));
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        sets.open();
        QCOMPARE(sets.text(u"hao"_s), u"12"_s);
        QCOMPARE(sets.text(u"RBC"_s), u"a\\0b\u00ff"_s);
        QVERIFY(!sets.value(u"id2"_s).isNull());
        QVERIFY(sets.value(u"riqi"_s).isNull());
        QVERIFY(sets.value(u"id"_s).toLongLong() > 0);
        Dataset &settings = t.store->settings();
        // Reopening makes settings read the reportname row just inserted, which the test expects
        // at index 1.
        settings.close();
        settings.open();
        settings.moveTo(1);
        QCOMPARE(settings.value(u"icon"_s).toByteArray(), QByteArray("\x00\xff\x10", 3));
    }

    void faultsCarryTheDatabaseText()
    {
        TempStore t;
        Dataset &cases = t.store->caseRecords();
        // The unbalanced quote makes the statement malformed, so open() throws with the database's
        // message.
        cases.setStatement(u"select * from x where name = 'it's'"_s);
        try {
            cases.open();
            QFAIL("a malformed statement must fail");
        } catch (const cbc::Error &e) {
            QVERIFY(!e.text().isEmpty());
        }
        QVERIFY(!cases.isOpen());
        // After the failed open the dataset stays closed, so edit() throws too.
        QVERIFY_THROWS_EXCEPTION(cbc::Error, cases.edit());
    }

    // Another program holding the SQLite file to itself: opening it fails as DatabaseBusy, which
    // callers tell from other faults (trying again later may succeed), once the usual wait is over.
    void openingAFileAnotherProgramHoldsIsBusy_data()
    {
        QTest::addColumn<UseList>("open");
        // Constructing a DataStore opens the file. It is destroyed when the lambda returns, but
        // the lambda is expected to throw first.
        QTest::newRow("the records") << UseList([](TempStore &t) { cbc::DataStore store(t.connection()); });
        QTest::newRow("the file check of backup and restore")
            << UseList([](TempStore &t) { cbc::integrityProblems(t.file); });
    }
    void openingAFileAnotherProgramHoldsIsBusy()
    {
        if (TestDatabase::onServer())
            QSKIP("a server has no file that one program can hold to itself");
        QFETCH(UseList, open);
        TempStore t;
        // Drops the test's own store so that only the other connection holds the file.
        t.store.reset();
        const QString other = cbc::openConnection(t.connection(), u"other-program"_s, false);
        {
            QSqlDatabase db = QSqlDatabase::database(other);
            // Exclusive locking mode, an exclusive transaction and a write together keep the file
            // locked until the rollback.
            cbc::execSql(db, u"PRAGMA locking_mode = EXCLUSIVE"_s);
            cbc::execSql(db, u"BEGIN EXCLUSIVE"_s);
            cbc::execSql(db, u"INSERT INTO x (name) VALUES ('held')"_s);
            // Once the usual busy wait runs out, both ways of opening must fail with DatabaseBusy
            // rather than a plain cbc::Error.
            QVERIFY_THROWS_EXCEPTION(cbc::DatabaseBusy, open(t));
            // The rollback releases the lock before the other connection is closed.
            cbc::execSql(db, u"ROLLBACK"_s);
        }
        cbc::closeConnection(other);
    }
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestDataset)
#include "test_dataset.moc"
