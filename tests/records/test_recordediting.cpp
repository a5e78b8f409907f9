/*
 * Drives RecordEditing over a temporary store and checks how clicks, searches, saves, deletes and
 * date changes move data between the three linked lists and the database. The Fixture stores two
 * case records and three result sets, then runs a search so the case list is open. Each test calls
 * RecordEditing the way the screen would: a case record click fills the result sets, and a result
 * set click fills the items. The checks read the store's datasets for what is listed. They read
 * direct row counts of x, shuju and bl_suju for what was really stored, which is why a typed but
 * unsaved value shows in a dataset and not in a count.
 */
#include "caserecords.h"
#include "common/error.h"
#include "records/datastore.h"
#include "records/recordediting.h"
#include "db/sqlexec.h"
#include "tempstore.h"

#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>

using namespace Qt::StringLiterals;
using cbc::Dataset;

namespace {

// A fixed today, used both as the date of the stored records and as the end of every search range,
// so results do not depend on the clock.
const QDate kToday(2026, 12, 13);

// Two case records of today: 王小明 with two result sets, 赵四 with one; 20 items each, stored in
// catalogue order, the WBC item flagged "↑".
struct Fixture
{
    TempStore t;
    // RecordEditing works on the store's own datasets, the same ones cases(), sets() and items()
    // return, so moves and typing done through those accessors are what it acts on.
    cbc::RecordEditing editing{*t.store};
    // Id of 王小明's first result set, the one a click on his case record makes current.
    QString firstSetId;

    Fixture()
    {
        const QString wang = addCase(u"王小明"_s);
        firstSetId = addResultSet(wang, u"0001"_s);
        addResultSet(wang, u"0002"_s);
        addResultSet(addCase(u"赵四"_s), u"0003"_s);
        // The range covers the fixed today and the two days before it, so both case records are
        // listed and the first one is current.
        editing.search(cbc::CaseSearch::lastDays(3, kToday));
    }

    QString addCase(const QString &name) { return caserecords::add(t.store->database(), name, kToday); }

    QString addResultSet(const QString &caseNo, const QString &sampleId)
    {
        return caserecords::addResultSet(t.store->database(), caseNo, sampleId);
    }

    int count(const QString &table, const QString &where = u"1=1"_s)
    {
        return caserecords::count(t.store->database(), table, where);
    }

    Dataset &cases() { return t.store->caseRecords(); }
    Dataset &sets() { return t.store->resultSets(); }
    Dataset &items() { return t.store->resultItems(); }

    // Walks the case list from its first row and stops on the first record with that name, leaving
    // it as the current row.
    void moveToCase(const QString &name)
    {
        for (cases().first(); !cases().atEnd(); cases().next())
            if (cases().text(u"name"_s) == name)
                return;
        QFAIL("no such case record");
    }

    QStringList column(Dataset &dataset, const QString &field)
    {
        QStringList values;
        // Reads by row index, so the current row of the dataset is left where it was.
        for (int row = 0; row < dataset.rowCount(); ++row)
            values << dataset.valueAt(row, field).toString();
        return values;
    }
};

} // namespace

class TestRecordEditing : public QObject
{
    Q_OBJECT

private slots:
    void clicksFillTheLists()
    {
        Fixture f;
        f.moveToCase(u"王小明"_s);
        f.editing.caseRecordClicked();
        // A click on a case record lists its result sets, makes the first one current and lists
        // that set's twenty items.
        QCOMPARE(f.column(f.sets(), u"id2"_s), QStringList({u"0001"_s, u"0002"_s}));
        QCOMPARE(f.sets().text(u"id"_s), f.firstSetId);
        QCOMPARE(f.items().rowCount(), 20);
        QCOMPARE(f.items().text(u"hao"_s), f.firstSetId);

        // Moves to the second result set and clicks it; the items listed must then carry that
        // set's id in hao, not the first one's.
        f.sets().next();
        f.editing.resultSetClicked();
        QCOMPARE(f.column(f.items(), u"name"_s), caserecords::catalogueCodes()); // "WBC" to "P-LCR ", as stored
        QCOMPARE(f.items().text(u"hao"_s), f.sets().text(u"id"_s));

        f.moveToCase(u"赵四"_s);
        f.editing.caseRecordClicked();
        QCOMPARE(f.column(f.sets(), u"id2"_s), QStringList({u"0003"_s}));
    }

    void searchDiscardsUnsavedTyping()
    {
        Fixture f;
        f.moveToCase(u"赵四"_s);
        // Typed into the current record but never saved.
        f.cases().setValue(u"name"_s, u"typed"_s);
        f.editing.search(cbc::CaseSearch::lastDays(3, kToday));
        // The search drops the typed name instead of storing it, and leaves the list browsing,
        // with no edit pending.
        QCOMPARE(f.count(u"x"_s, u"name = 'typed'"_s), 0);
        QCOMPARE(f.cases().state(), Dataset::State::Browse);
    }

    void newCaseRecordIsStoredAtOnceWithTodaysDate()
    {
        Fixture f;
        f.moveToCase(u"王小明"_s);
        f.editing.caseRecordClicked();
        // The spy is set up after the click, so only the changes caused by newCaseRecord and save
        // are counted.
        QSignalSpy enabled(&f.editing, &cbc::RecordEditing::canCreateCaseRecordChanged);
        f.editing.newCaseRecord(kToday);
        // One signal: creating is now disabled. The new record is already a database row with a
        // case number and today's date but no name, before anything is typed.
        QCOMPARE(enabled.count(), 1);
        QVERIFY(!f.editing.canCreateCaseRecord());
        QCOMPARE(f.cases().state(), Dataset::State::Browse);
        QVERIFY(!f.cases().text(u"no"_s).isEmpty());
        QCOMPARE(f.cases().date(u"date"_s), kToday);
        QCOMPARE(f.cases().text(u"name"_s), QString());
        QCOMPARE(f.count(u"x"_s), 3);
        QCOMPARE(f.sets().rowCount(), 2); // the lists still show 王小明's result sets

        f.cases().setValue(u"name"_s, u"新病人"_s);
        f.editing.save(kToday);
        // Saving the named record enables creating again and emits the signal a second time.
        QVERIFY(f.editing.canCreateCaseRecord());
        QCOMPARE(enabled.count(), 2);
        QCOMPARE(f.count(u"x"_s, u"name = '新病人'"_s), 1);
    }

    void saveOnAListWithoutRows_data()
    {
        QTest::addColumn<QString>("typedName");
        QTest::addColumn<int>("casesStored");
        QTest::newRow("nothing typed: nothing stored") << QString() << 0;
        QTest::newRow("a name typed: stored with today's date") << u"李四"_s << 1;
    }
    void saveOnAListWithoutRows()
    {
        QFETCH(QString, typedName);
        QFETCH(int, casesStored);
        Fixture f;
        // A single day that holds no record, so the case list, and with it the result sets and
        // items, have no rows.
        cbc::CaseSearch nothing;
        nothing.from = nothing.to = QDate(2001, 1, 1);
        f.editing.search(nothing);
        f.editing.caseRecordClicked();
        // Only the dataset is given a value; there is no item row behind it.
        f.items().setValue(u"jiegou"_s, u"5.0"_s); // typed into the result edit strip
        if (!typedName.isEmpty())
            f.cases().setValue(u"name"_s, typedName);
        // Neither save may write a case record without a date; the value typed into the empty
        // items list adds no item, so shuju and bl_suju keep their counts of 3 and 60.
        f.editing.save(kToday);
        f.editing.saveResultItem();
        QCOMPARE(f.count(u"x"_s, u"\"date\" IS NULL OR CAST(\"date\" AS TEXT) = ''"_s), 0);
        QCOMPARE(f.count(u"x"_s), 2 + casesStored);
        QCOMPARE(f.count(u"shuju"_s), 3);
        QCOMPARE(f.count(u"bl_suju"_s), 60);
        if (casesStored)
            QCOMPARE(f.cases().date(u"date"_s), kToday);
    }

    void saveSilencesErrorsOfTheResultLists()
    {
        Fixture f;
        f.sets().close(); // never opened since: editing it fails
        f.cases().setValue(u"keshi"_s, u"内科"_s);
        // The failure from the closed result set list is swallowed, and the case record's change
        // is still stored.
        f.editing.save(kToday);
        QCOMPARE(f.count(u"x"_s, u"keshi = '内科'"_s), 1);
    }

    void deleteCaseRecordKeepsItsResultSets()
    {
        Fixture f;
        f.moveToCase(u"王小明"_s);
        // The record row goes, but its two result sets and their items stay, so shuju keeps 3 and
        // bl_suju keeps 60; the next record, 赵四, becomes current.
        f.editing.deleteCaseRecord();
        QCOMPARE(f.count(u"x"_s), 1);
        QCOMPARE(f.cases().text(u"name"_s), u"赵四"_s);
        QCOMPARE(f.count(u"shuju"_s), 3);
        QCOMPARE(f.count(u"bl_suju"_s), 60);
        // The second delete removes 赵四; the third finds no record left and throws.
        f.editing.deleteCaseRecord();
        QVERIFY_THROWS_EXCEPTION(cbc::Error, f.editing.deleteCaseRecord());
    }

    void dateChangeStoresAtOnce_data()
    {
        QTest::addColumn<bool>("emptyList");
        QTest::newRow("current record") << false;
        QTest::newRow("list without rows: a record holding only the date") << true;
    }
    void dateChangeStoresAtOnce()
    {
        QFETCH(bool, emptyList);
        Fixture f;
        if (emptyList) {
            cbc::CaseSearch nothing;
            nothing.from = nothing.to = QDate(2001, 1, 1);
            f.editing.search(nothing);
        }
        // The new date is written to the database at once, yet the record stays in Edit for more
        // typing.
        f.editing.changeDate(QDate(2026, 12, 1));
        QCOMPARE(f.cases().state(), Dataset::State::Edit);
        QCOMPARE(f.count(u"x"_s, u"\"date\" = '2026-12-01'"_s), 1);
        // On the empty list the date change inserts a new record holding only that date, which
        // makes three records; otherwise the current record is updated and there are still two.
        QCOMPARE(f.count(u"x"_s), emptyList ? 3 : 2);
        if (emptyList)
            QCOMPARE(f.count(u"x"_s, u"\"date\" = '2026-12-01' AND name IS NULL AND keshi IS NULL"_s), 1);
    }

    void deleteResultSetRemovesItsItemsAndItsLine()
    {
        Fixture f;
        f.moveToCase(u"王小明"_s);
        f.editing.caseRecordClicked();
        // Deleting the current set closes the items list, drops the line from the result set list
        // and removes its twenty items, leaving 40 of 60.
        f.editing.deleteResultSet();
        QVERIFY(!f.items().isOpen());
        QCOMPARE(f.column(f.sets(), u"id2"_s), QStringList({u"0002"_s}));
        QCOMPARE(f.count(u"shuju"_s), 2);
        QCOMPARE(f.count(u"bl_suju"_s), 40);
        QCOMPARE(f.count(u"bl_suju"_s, u"hao = '%1'"_s.arg(f.firstSetId)), 0);
    }

    void deleteResultSetOnAnEmptyListDeletesNothing()
    {
        Fixture f;
        // A stray item with an empty hao, kept to show that no item is deleted when there is no
        // current result set.
        cbc::execSql(f.t.store->database(), u"INSERT INTO bl_suju (hao, name) VALUES ('', 'stray')"_s);
        cbc::CaseSearch nothing;
        nothing.from = nothing.to = QDate(2001, 1, 1);
        f.editing.search(nothing);
        f.editing.caseRecordClicked();
        // No case record and so no result set is current, which makes deleting throw.
        QVERIFY_THROWS_EXCEPTION(cbc::Error, f.editing.deleteResultSet());
        QCOMPARE(f.count(u"bl_suju"_s), 61); // the transaction rolled the item delete back
    }

    // A corrected value is flagged again by the range stored with its item (WBC 4.0-10.0); a change of
    // the name alone leaves the flag as it was.
    // With a range by sex and age for WBC ("low-high" and its critical low bound), a value beyond the
    // critical bound is critical only while that range is still the one the item was judged by.
    void correctedValueIsFlaggedAgain_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("wbcRange");
        QTest::addColumn<QString>("stored");
        // 6.0 lies within 4.0-10.0, so the stored flag is cleared to NULL.
        QTest::newRow("into the range") << u"6.0"_s << QStringList() << u"fx IS NULL"_s;
        QTest::newRow("below the range") << u"3.1"_s << QStringList() << u"fx = '↓'"_s;
        QTest::newRow("name only") << QString() << QStringList() << u"fx = '↑'"_s;
        // The item was judged by 4.0-10.0, so this inserted range is its own, and its critical low
        // of 2.0 makes 1.5 critical: ↓↓.
        QTest::newRow("below the critical bound of the range that judged")
            << u"1.5"_s << QStringList{u"4.0"_s, u"10.0"_s, u"2.0"_s} << u"fx = '↓↓'"_s;
        // 2.5 is under 4.0 but above the critical 2.0, so it is only low.
        QTest::newRow("above that critical bound") << u"2.5"_s << QStringList{u"4.0"_s, u"10.0"_s, u"2.0"_s} << u"fx = '↓'"_s;
        // 3.5-9.5 is not the range the item was judged by, so its critical bound is ignored and
        // 1.5, under the stored 4.0, is only low.
        QTest::newRow("critical bound of another range: not applied")
            << u"1.5"_s << QStringList{u"3.5"_s, u"9.5"_s, u"2.0"_s} << u"fx = '↓'"_s;
    }

    void correctedValueIsFlaggedAgain()
    {
        QFETCH(QString, value);
        QFETCH(QStringList, wbcRange);
        QFETCH(QString, stored);
        Fixture f;
        // The inserted range has empty sex, age and critical high fields.
        if (!wbcRange.isEmpty())
            cbc::execSql(f.t.store->database(),
                         u"INSERT INTO cbcdesk_ranges (code, sex, age_from, age_to, low, high, critical_low, critical_high) "
                         u"VALUES ('WBC', '', '', '', :low, :high, :critical, '')"_s,
                         {{u":low"_s, wbcRange[0]}, {u":high"_s, wbcRange[1]}, {u":critical"_s, wbcRange[2]}});
        f.moveToCase(u"王小明"_s);
        f.editing.caseRecordClicked();
        f.editing.resultSetClicked();
        // The first item of the first set is WBC, stored with the flag ↑.
        QCOMPARE(f.items().text(u"name"_s), u"WBC"_s);
        // A null value leaves jiegou untouched, so in that row only the name changes.
        if (!value.isNull())
            f.items().setValue(u"jiegou"_s, value);
        f.items().setValue(u"name1"_s, u"白细胞计数"_s);
        f.editing.saveResultItem();
        // Every row renames the item through name1, so matching on it finds exactly the saved item
        // with the expected flag.
        QCOMPARE(f.count(u"bl_suju"_s, u"name1 = '白细胞计数' AND "_s + stored), 1);
    }

    void resultEditsAreKeptOrDiscardedByTheClicks()
    {
        Fixture f;
        f.moveToCase(u"王小明"_s);
        f.editing.caseRecordClicked();
        f.editing.resultSetClicked();
        // Typed into the first item, WBC.
        f.items().setValue(u"jiegou"_s, u"1.1"_s);
        f.items().next(); // another item: the typed value is stored
        QCOMPARE(f.count(u"bl_suju"_s, u"jiegou = '1.1'"_s), 1);
        // Typed into the second item, which is now current.
        f.items().setValue(u"jiegou"_s, u"2.2"_s);
        f.editing.resultSetClicked(); // a result set instead: discarded
        QCOMPARE(f.count(u"bl_suju"_s, u"jiegou = '2.2'"_s), 0);
    }
};

QTEST_GUILESS_MAIN(TestRecordEditing)
#include "test_recordediting.moc"
