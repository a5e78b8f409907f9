/*
 * Checks the repositories that read stored records against a temporary store. Each test builds its
 * own Rig, which opens a TempStore, puts a ResultSetRepository on it and adds two case records,
 * dated the 1st and the 5th. Tests then add result sets through the caserecords helpers and, where
 * a column must hold a chosen value, change rows with raw SQL. They read the rows back through
 * ResultSetRepository, CaseRecordRepository, RangeRepository and cbc::ReferenceBounds. Every Rig
 * is local to one test, so no rows pass from one test to the next.
 */
#include "analyzer/catalogue.h"
#include "caserecords.h"
#include "records/caserecords.h"
#include "records/ranges.h"
#include "records/resultsets.h"
#include "records/sampleclash.h"
#include "db/sqlexec.h"
#include "tempstore.h"

#include <QTest>

using namespace Qt::StringLiterals;

// The repositories read by key, whatever the order in which the rows were stored.
class TestRepositories : public QObject
{
    Q_OBJECT

    struct Rig
    {
        // Members are initialised in declaration order, so t must come first: db, the repository
        // and both records all reach into t.store. The record first is dated the 1st and second
        // the 5th; later tests rely on those dates and on second holding the highest key.
        TempStore t;
        QSqlDatabase db = t.store->database();
        cbc::ResultSetRepository resultSets{t.store->db()};
        QString first = caserecords::add(db, u"王小明"_s, QDate(2026, 12, 1));
        QString second = caserecords::add(db, u"李小红"_s, QDate(2026, 12, 5));

        // Counts the cbcdesk_history rows whose table_name equals table. The name is pasted into
        // the SQL text, so pass only the plain table names the tests use.
        int historyRows(const QString &table)
        {
            return caserecords::countOf(*t.store, u"SELECT count(*) FROM cbcdesk_history WHERE table_name = '%1'"_s.arg(table));
        }
    };

private slots:
    void aResultSetWithItsRecordAndItems()
    {
        Rig rig;
        caserecords::addResultSet(rig.db, rig.second, u"0001"_s); // stored in front of the one asked for
        const QString id = caserecords::addResultSet(rig.db, rig.first, u"0002"_s);
        // The helper returns keys as text, while resultSet takes the numeric key.
        const std::optional<cbc::ResultSet> set = rig.resultSets.resultSet(id.toLongLong());
        QVERIFY(set);
        QCOMPARE(set->recordNo, rig.first);
        QCOMPARE(set->sampleId, u"0002"_s);
        // One item comes back per catalogue entry, in catalogue order; the loop checks this code
        // by code.
        QCOMPARE(set->items.size(), cbc::kCatalogueSize);
        for (int k = 0; k < cbc::kCatalogueSize; ++k)
            QCOMPARE(set->items[k].code, cbc::catalogue()[size_t(k)].code);
        // The flag column reads back as the helper stored it: an arrow on the first item and empty
        // text on the second.
        QCOMPARE(set->items[0].flag, u"↑"_s);
        QVERIFY(set->items[1].flag.isEmpty());
        // itemRows gives the raw item rows of the same set, as many as there are items.
        QCOMPARE(rig.resultSets.itemRows(id.toLongLong()).size(), cbc::kCatalogueSize);
        // A key 100 past the newest set matches no row, so resultSet returns an empty optional
        // instead of throwing.
        QVERIFY(!rig.resultSets.resultSet(id.toLongLong() + 100));
    }

    // The same sample number under another case record on the same day is named, with both records;
    // another day, the same record, or another number is no clash.
    void aSampleNumberStoredUnderTwoRecordsOnOneDay_data()
    {
        // Each row first stores an earlier set under otherRecord ("first" or "second") with
        // otherSample measured at otherMeasured. It then stores a set of the first record with
        // sample 0007, measured at 10:30:15 on the 13th.
        QTest::addColumn<QString>("otherRecord");
        QTest::addColumn<QString>("otherSample");
        QTest::addColumn<QString>("otherMeasured");
        QTest::addColumn<bool>("clash");
        // Only this row meets all three conditions: another record, the same number and the same
        // calendar day (08:02 and 10:30 on the 13th). The time of day plays no part.
        QTest::newRow("another record, same day") << u"second"_s << u"0007"_s << u"2026-12-13 08:02:11"_s << true;
        QTest::newRow("another record, another day") << u"second"_s << u"0007"_s << u"2026-12-12 10:30:15"_s << false;
        QTest::newRow("the same record") << u"first"_s << u"0007"_s << u"2026-12-13 08:02:11"_s << false;
        QTest::newRow("another number") << u"second"_s << u"0008"_s << u"2026-12-13 08:02:11"_s << false;
    }

    void aSampleNumberStoredUnderTwoRecordsOnOneDay()
    {
        QFETCH(QString, otherRecord);
        QFETCH(QString, otherSample);
        QFETCH(QString, otherMeasured);
        QFETCH(bool, clash);
        Rig rig;
        const QString earlier = caserecords::addResultSet(rig.db, otherRecord == u"first"_s ? rig.first : rig.second, otherSample);
        // The riqi column is overwritten so that each set's measured time is fixed, whatever the
        // helper wrote.
        cbc::execSql(rig.db, u"UPDATE shuju SET riqi = :m WHERE id = :id"_s, {{u":m"_s, otherMeasured}, {u":id"_s, earlier}});
        const QString stored = caserecords::addResultSet(rig.db, rig.first, u"0007"_s);
        cbc::execSql(rig.db, u"UPDATE shuju SET riqi = '2026-12-13 10:30:15' WHERE id = :id"_s, {{u":id"_s, stored}});

        // sameSampleElsewhere lists the other sets and never the one asked about, so there is at
        // most one here.
        const QList<cbc::ResultSetSummary> found = rig.resultSets.sameSampleElsewhere(stored.toLongLong());
        QCOMPARE(found.size(), clash ? 1 : 0);
        // The warning is built from the database and the set's key; empty text means there is no
        // clash.
        const QString warning = cbc::sampleClashWarning(rig.t.store->db(), stored.toLongLong());
        QCOMPARE(warning.isEmpty(), !clash);
        if (clash) {
            QCOMPARE(found[0].id, earlier.toLongLong());
            // The warning must name the sample and each of the two records, as its name followed
            // by its record number.
            for (const QString &part : {u"0007"_s, u"李小红（病历 %1）"_s.arg(rig.second), u"王小明（病历 %1）"_s.arg(rig.first)})
                QVERIFY2(warning.contains(part), qPrintable(warning));
        }
    }

    void theResultSetsOfOneRecordInStoredOrder()
    {
        Rig rig;
        const QString a = caserecords::addResultSet(rig.db, rig.first, u"a"_s);
        caserecords::addResultSet(rig.db, rig.second, u"x"_s);
        const QString b = caserecords::addResultSet(rig.db, rig.first, u"b"_s);
        // Only the first record's two sets come back, in the order they were stored. The second
        // record's set "x", stored between them, is left out.
        const QList<cbc::ResultSetSummary> sets = rig.resultSets.ofCaseRecord(rig.first.toLongLong());
        QCOMPARE(sets.size(), 2);
        QCOMPARE(sets[0].id, a.toLongLong());
        QCOMPARE(sets[0].sampleId, u"a"_s);
        QCOMPARE(sets[1].id, b.toLongLong());
    }

    // One parameter over the examination days: days outside the span are left out, the rest come
    // oldest first.
    void theValuesOfOneCodeOverASpan()
    {
        Rig rig;
        // later is stored first but belongs to the second record (the 5th), and earlier belongs to
        // the first (the 1st). Oldest-first order therefore has to swap them.
        const QString later = caserecords::addResultSet(rig.db, rig.second, u"later"_s);
        const QString earlier = caserecords::addResultSet(rig.db, rig.first, u"earlier"_s);
        // This third record, dated the 6th, lies one day past the end of the span.
        const QString outside = caserecords::add(rig.db, u"王小明"_s, QDate(2026, 12, 6));
        caserecords::addResultSet(rig.db, outside, u"outside"_s);
        // Both ends of the span are inclusive: the records dated exactly the 1st and the 5th are
        // both returned.
        const QList<cbc::ParameterValue> values = rig.resultSets.valuesOf(u"HGB"_s, QDate(2026, 12, 1), QDate(2026, 12, 5));
        QCOMPARE(values.size(), 2);
        QCOMPARE(values[0].resultSetId, earlier.toLongLong());
        QCOMPARE(values[0].day, QDate(2026, 12, 1));
        // 12.5 is the HGB value the helper writes.
        QCOMPARE(values[0].item.value, u"12.5"_s);
        QCOMPARE(values[1].resultSetId, later.toLongLong());
        QCOMPARE(values[1].recordNo, rig.second);
    }

    // Removing a result set takes its items with it; with a history every removed row is recorded,
    // the import's removal of its own row records nothing.
    void removingAResultSet_data()
    {
        QTest::addColumn<bool>("withHistory");
        QTest::newRow("the operator's") << true;
        QTest::newRow("the import's") << false;
    }

    void removingAResultSet()
    {
        QFETCH(bool, withHistory);
        Rig rig;
        const QString kept = caserecords::addResultSet(rig.db, rig.first, u"kept"_s);
        const QString gone = caserecords::addResultSet(rig.db, rig.first, u"gone"_s);
        // Passing the store's history records the removal; passing nullptr removes the set without
        // recording anything.
        rig.resultSets.remove(gone.toLongLong(), withHistory ? &rig.t.store->history() : nullptr);
        QVERIFY(!rig.resultSets.resultSet(gone.toLongLong()));
        QCOMPARE(rig.resultSets.resultSet(kept.toLongLong())->items.size(), cbc::kCatalogueSize);
        // Two sets of kCatalogueSize items each were stored. After the removal only the kept set's
        // items remain, so exactly kCatalogueSize rows are left in bl_suju.
        QCOMPARE(caserecords::countOf(*rig.t.store, u"SELECT count(*) FROM bl_suju"_s), cbc::kCatalogueSize);
        QCOMPARE(rig.historyRows(u"shuju"_s) > 0, withHistory);
        QCOMPARE(rig.historyRows(u"bl_suju"_s) > 0, withHistory);
    }

    void aCaseRecordByKey()
    {
        Rig rig;
        // Sets sex, age and blh on the second record only, so the summary must read that row and
        // not the first.
        cbc::execSql(rig.db, u"UPDATE x SET sex = '女', age = '34', blh = 'B-7' WHERE no = :no"_s, {{u":no"_s, rig.second}});
        const cbc::CaseRecordRepository cases(rig.t.store->db());
        const std::optional<cbc::CaseRecordSummary> summary = cases.summary(rig.second.toLongLong());
        QVERIFY(summary);
        QCOMPARE(summary->name, u"李小红"_s);
        QCOMPARE(summary->sex, u"女"_s);
        QCOMPARE(summary->age, u"34"_s);
        QCOMPARE(summary->caseNumber, u"B-7"_s);
        // The summary's date is the date given when the record was added.
        QCOMPARE(summary->date, QDate(2026, 12, 5));
        const std::optional<cbc::StoredRow> row = cases.row(rig.second.toLongLong());
        QVERIFY(row);
        QVERIFY(row->contains(u"yongyao"_s)); // every column, also those left empty
        QCOMPARE(row->value(u"blh"_s).toString(), u"B-7"_s);
        QVERIFY(cases.exists(rig.first.toLongLong()));
        // The second record holds the highest key, so one past it matches nothing. exists and row
        // both answer no instead of throwing.
        QVERIFY(!cases.exists(rig.second.toLongLong() + 1));
        QVERIFY(!cases.row(rig.second.toLongLong() + 1));
    }

    // The bounds of a parameter are found by its code when the rows are stored out of catalogue order;
    // the import loads them so.
    void boundsByCodeInAnyStoredOrder()
    {
        Rig rig;
        // Empties mb so that only the rows inserted below, in reversed catalogue order, are
        // present.
        cbc::execSql(rig.db, u"DELETE FROM mb"_s);
        QList<cbc::CatalogueEntry> reversed(cbc::catalogue().rbegin(), cbc::catalogue().rend());
        for (const cbc::CatalogueEntry &entry : reversed) {
            // splitRangeText turns an entry's range text into the lower and upper texts stored in
            // vv and max.
            const auto [lower, upper] = cbc::splitRangeText(entry.range);
            cbc::execSql(rig.db, u"INSERT INTO mb (bioati, vv, \"max\") VALUES (:c, :l, :u)"_s,
                         {{u":c"_s, entry.code}, {u":l"_s, lower}, {u":u"_s, upper}});
        }
        const cbc::RangeRepository ranges(rig.t.store->db());
        // bounds() keeps the stored order, so its first row is the catalogue's last entry, whose
        // code is stored with a trailing blank. boundOf still finds that entry when asked for the
        // code without the blank.
        QCOMPARE(ranges.bounds().first().code, u"P-LCR "_s);
        QCOMPARE(ranges.boundOf(u"WBC"_s)->upper, u"10.0"_s);
        QCOMPARE(ranges.boundOf(u"P-LCR"_s)->lower, u"13.0"_s);
        // A code that mb does not hold yields an empty optional.
        QVERIFY(!ranges.boundOf(u"ESR"_s));

        cbc::ReferenceBounds bounds;
        // loadByCode places each bound at the catalogue index found by its code, so index k
        // matches the catalogue's k-th entry although the rows were stored in reverse.
        bounds.loadByCode(ranges.bounds());
        for (int k = 0; k < cbc::kCatalogueSize; ++k) {
            const auto [lower, upper] = cbc::splitRangeText(cbc::catalogue()[size_t(k)].range);
            QCOMPARE(bounds.lower(k), lower);
            QCOMPARE(bounds.upper(k), upper);
        }
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, so no widgets are involved.
QTEST_GUILESS_MAIN(TestRepositories)
#include "test_repositories.moc"
