/*
 * Tests the per-patient reference range table, critical value notices, and the rejudging of
 * results after a patient's sex or age changes. Ranges are written through
 * PatientRangeRepository::replaceAll, which needs a signed-in administrator and records its
 * changes in the store's history. SqlResultStore reads the ranges back along with the patient for
 * import. Result sets built by the helper get their flags set with direct SQL, and
 * CriticalValueRepository then decides whether a set waits for a notice and records who was told.
 * rejudgeCaseRecord and RecordEditing are checked to re-flag stored items from the corrected
 * patient, and to report when a save leaves results judged by the old patient.
 */
#include "caserecords.h"
#include "common/error.h"
#include "db/schema.h"
#include "db/tables.h"
#include "records/changehistory.h"
#include "records/criticalvalues.h"
#include "records/datastore.h"
#include "records/patientranges.h"
#include "records/recordediting.h"
#include "records/rejudging.h"
#include "records/roles.h"
#include "records/sqlresultstore.h"
#include "signedin.h"
#include "tempstore.h"

#include <QTest>
#include <algorithm>

using namespace Qt::StringLiterals;
using cbc::ReferenceRange;

namespace {

const QList<ReferenceRange> &adultRanges()
{
    // The list is static, so every call returns the same one; tests store it and compare what is
    // read back against it. All three rows start at 18y, so a 3个月 child matches none of them.
    static const QList<ReferenceRange> ranges{
        {u"HGB"_s, u"男"_s, u"18y"_s, {}, u"130"_s, u"175"_s, u"60"_s, u"200"_s},
        {u"HGB"_s, u"女"_s, u"18y"_s, {}, u"115"_s, u"150"_s, u"60"_s, u"200"_s},
        {u"PLT"_s, {}, u"18y"_s, {}, u"125"_s, u"350"_s, u"10"_s, u"1000"_s},
    };
    return ranges;
}

int rangeRows(TempStore &t)
{
    // Counts stored rows directly, so a refused replace can be shown to leave exactly one row.
    return caserecords::countOf(*t.store, u"SELECT count(*) FROM cbcdesk_ranges"_s);
}

// A result set of `flags` (code -> flag) under a new case record; returns its id.
qint64 addResultSetFlagged(TempStore &t, const QHash<QString, QString> &flags)
{
    const QSqlDatabase db = t.store->database();
    // Each call adds its own case record, dated 2026-12-13.
    const qint64 id = caserecords::addResultSet(db, caserecords::add(db, u"王小明"_s, QDate(2026, 12, 13)), u"0001"_s).toLongLong();
    // Only the listed codes get a new fx, matched to the set by hao as text. Every other item
    // keeps the fixture's flag.
    for (auto flag = flags.cbegin(); flag != flags.cend(); ++flag)
        cbc::execSql(db, u"UPDATE bl_suju SET fx = :f WHERE hao = :h AND name = :c"_s,
                     {{u":f"_s, flag.value()}, {u":h"_s, QString::number(id)}, {u":c"_s, flag.key()}});
    return id;
}

} // namespace

class TestPatientRanges : public QObject
{
    Q_OBJECT

private slots:
    void aNewDatabaseHasNoRanges()
    {
        TempStore t;
        // A new database starts with no range rows and at the current schema version.
        QVERIFY(cbc::PatientRangeRepository(t.store->db()).all().isEmpty());
        QCOMPARE(cbc::Schema::version(t.store->database()), cbc::Schema::currentVersion());
    }

    void anAdministratorReplacesTheTable()
    {
        TempStore t;
        signInAs(*t.store, u"管理"_s);
        cbc::PatientRangeRepository ranges(t.store->db());
        // The first table holds one WBC row. Replacing it with adultRanges removes that row
        // instead of appending, so all() equals adultRanges exactly.
        ranges.replaceAll({{u"WBC"_s, {}, {}, {}, u"4"_s, u"10"_s, {}, {}}}, t.store->session(), t.store->history());
        ranges.replaceAll(adultRanges(), t.store->session(), t.store->history());
        QCOMPARE(ranges.all(), adultRanges());
        // The replaced row's removal and the new rows are in the history.
        const QList<cbc::HistoryEntry> history = t.store->history().ofRow(cbc::tables::PatientRange::table, u"1"_s);
        QVERIFY(std::any_of(history.cbegin(), history.cend(),
                            [](const cbc::HistoryEntry &e) { return e.change == cbc::ChangeKind::Delete; }));
    }

    // A refused table leaves the stored one exactly as it was.
    void refusalsStoreNothing_data()
    {
        QTest::addColumn<int>("role");
        QTest::addColumn<QList<ReferenceRange>>("table");
        QTest::addColumn<QString>("message");
        QList<ReferenceRange> overlapping = adultRanges();
        // PLT from 1y to 30y overlaps the PLT row that starts at 18y. The error is reported on row
        // 4, the appended row.
        overlapping.append({u"PLT"_s, {}, u"1y"_s, u"30y"_s, u"100"_s, u"300"_s, {}, {}});
        QList<ReferenceRange> inverted = adultRanges();
        // Row 2 (women's HGB) gets a low of 160, above its upper bound of 150.
        inverted[1].low = u"160"_s;
        QTest::newRow("technician") << int(cbc::Role::Technician) << adultRanges() << u"权限不足"_s;
        QTest::newRow("reviewer") << int(cbc::Role::Reviewer) << adultRanges() << u"权限不足"_s;
        QTest::newRow("overlapping spans") << int(cbc::Role::Administrator) << overlapping << u"第 4 行：年龄段"_s;
        QTest::newRow("lower above upper") << int(cbc::Role::Administrator) << inverted << u"第 2 行：下限 160"_s;
    }

    void refusalsStoreNothing()
    {
        QFETCH(int, role);
        QFETCH(QList<ReferenceRange>, table);
        QFETCH(QString, message);
        TempStore t;
        signInAs(*t.store, u"管理"_s);
        cbc::PatientRangeRepository ranges(t.store->db());
        // This one-row table must survive each refusal.
        const QList<ReferenceRange> before{{u"WBC"_s, {}, {}, {}, u"4"_s, u"10"_s, {}, {}}};
        ranges.replaceAll(before, t.store->session(), t.store->history());
        // The refused attempt runs under this role. A role with the right to write still fails on
        // a bad table.
        signInAs(*t.store, u"某人"_s, cbc::Role(role));
        try {
            ranges.replaceAll(table, t.store->session(), t.store->history());
            QFAIL("the table was taken");
        } catch (const cbc::Error &error) {
            QVERIFY2(error.text().contains(message), qPrintable(error.text()));
        }
        QCOMPARE(ranges.all(), before);
        // Exactly one row remains, so nothing was added alongside it.
        QCOMPARE(rangeRows(t), 1);
    }

    void theImportReadsRangesAndThePatient()
    {
        TempStore t;
        signInAs(*t.store, u"管理"_s);
        cbc::PatientRangeRepository(t.store->db()).replaceAll(adultRanges(), t.store->session(), t.store->history());
        const QSqlDatabase db = t.store->database();
        const QString no = caserecords::add(db, u"李四"_s, QDate(2026, 12, 13));
        cbc::execSql(db, u"UPDATE x SET sex = :s, age = :a WHERE no = :n"_s,
                     {{u":s"_s, u"女"_s}, {u":a"_s, u"3个月"_s}, {u":n"_s, no.toLongLong()}});
        cbc::SqlResultStore store(t.store->db());
        // The import reads back the same table that was stored.
        QCOMPARE(store.referenceRanges(), adultRanges());
        const cbc::Patient patient = store.patientOf(no);
        QCOMPARE(patient.sex, u"女"_s);
        QCOMPARE(patient.age, u"3个月"_s);
        // An unknown no. gives an empty patient instead of an error.
        QCOMPARE(store.patientOf(u"999"_s).age, QString());
    }

    void aCompletedResultSetWithCriticalValuesWaits()
    {
        TempStore t;
        const QSqlDatabase db = t.store->database();
        cbc::SqlResultStore store(t.store->db());
        const QString no = caserecords::add(db, u"李四"_s, QDate(2026, 12, 13));
        // Both sets are under one record and differ only in the PLT flag. ↓↓ on 15 makes a
        // critical value, while ↓ on 95 does not.
        const qint64 critical = store.insertResultSet(no, {}, {}, {});
        store.completeResultSet(critical, u"1"_s, u"2026-12-13"_s, {{u"PLT"_s, u"血小板"_s, u"15"_s, u"↓↓"_s, {}, {}}});
        const qint64 plain = store.insertResultSet(no, {}, {}, {});
        store.completeResultSet(plain, u"2"_s, u"2026-12-13"_s, {{u"PLT"_s, u"血小板"_s, u"95"_s, u"↓"_s, {}, {}}});
        cbc::CriticalValueRepository notices(t.store->db());
        // The critical set waits for a notice, and the plain set has no critical value.
        QVERIFY(notices.noticeOf(critical)->waiting());
        QVERIFY(!notices.noticeOf(plain)->hasCriticalValues);
        // Exactly one set is marked 未通知 in shuju.
        QCOMPARE(caserecords::countOf(*t.store, u"SELECT count(*) FROM shuju WHERE critical = '未通知'"_s), 1);
    }

    void acknowledgingRecordsWhoWasToldWhenAndByWhom()
    {
        TempStore t;
        const qint64 setId = addResultSetFlagged(t, {{u"PLT"_s, u"↓↓"_s}});
        // The current user becomes toldBy.
        t.store->setCurrentUser(u"张检验"_s);
        cbc::CriticalValueRepository notices(t.store->db());
        const QDateTime at(QDate(2026, 12, 13), QTime(10, 15, 0));
        // The name arrives padded with blanks, which are trimmed. The time is passed in so that
        // toldAt is exact.
        const cbc::CriticalNotice notice = notices.acknowledge(setId, u" 刘医生 "_s, t.store->history(), at);
        QCOMPARE(notice.toldTo, u"刘医生"_s);
        QCOMPARE(notice.toldAt, u"2026-12-13 10:15:00"_s);
        QCOMPARE(notice.toldBy, u"张检验"_s);
        QVERIFY(!notices.noticeOf(setId)->waiting());
        // After acknowledgement the set reads 已通知 and no longer waits.
        QCOMPARE(caserecords::countOf(*t.store, u"SELECT count(*) FROM shuju WHERE critical = '已通知'"_s), 1);
        const QList<cbc::HistoryEntry> history = t.store->history().ofRow(cbc::tables::ResultSet::table, QString::number(setId));
        // The criticalToldTo entry records both the person told and the user who told them.
        QVERIFY(std::any_of(history.cbegin(), history.cend(), [](const cbc::HistoryEntry &e) {
            return e.field == cbc::tables::ResultSet::criticalToldTo && e.newText == u"刘医生"_s && e.user == u"张检验"_s;
        }));
    }

    // After the sex or age was corrected: the flags and range texts follow, in the history.
    void rejudgingFollowsTheCorrectedPatient_data()
    {
        QTest::addColumn<QString>("sex");
        QTest::addColumn<QString>("age");
        QTest::addColumn<QString>("hgbFlag");
        QTest::addColumn<QString>("hgbRange");
        QTest::addColumn<QString>("critical");
        // For a woman of 35, HGB 125 lies within 115-150, so there is no flag.
        QTest::newRow("woman") << u"女"_s << u"35"_s << QString() << u"115-150"_s << QString();
        // For a man whose age is written as 35岁, 125 is under 130, so the flag is ↓.
        QTest::newRow("man") << u"男"_s << u"35岁"_s << u"↓"_s << u"130-175"_s << QString();
        // 3个月 falls under every 18y row, so the range text becomes mb's 110.0-170.0 and 125 stays
        // unflagged.
        QTest::newRow("child: no range, mb") << u"男"_s << u"3个月"_s << QString() << u"110.0-170.0"_s << QString();
        // For a man of 40 with HGB 55, the flag is ↓↓ and the set waits as 未通知.
        QTest::newRow("critical for a man") << u"男"_s << u"40"_s << u"↓↓"_s << u"130-175"_s << u"未通知"_s;
    }

    void rejudgingFollowsTheCorrectedPatient()
    {
        QFETCH(QString, sex);
        QFETCH(QString, age);
        QFETCH(QString, hgbFlag);
        QFETCH(QString, hgbRange);
        QFETCH(QString, critical);
        TempStore t;
        signInAs(*t.store, u"管理"_s);
        cbc::PatientRangeRepository(t.store->db()).replaceAll(adultRanges(), t.store->session(), t.store->history());
        const qint64 setId = addResultSetFlagged(t, {});
        const QSqlDatabase db = t.store->database();
        // The value is 55 for the critical row and 125 for every other row.
        const QString value = critical.isEmpty() ? u"125"_s : u"55"_s;
        // There is only one result set, so matching on HGB alone reaches its item.
        cbc::execSql(db, u"UPDATE bl_suju SET jiegou = :v WHERE name = 'HGB'"_s, {{u":v"_s, value}});
        // There is only one case record, and it gets the corrected sex and age.
        cbc::execSql(db, u"UPDATE x SET sex = :s, age = :a"_s, {{u":s"_s, sex}, {u":a"_s, age}});
        // This is a prior review, which rejudging must withdraw.
        cbc::execSql(db, u"UPDATE shuju SET reviewed_by = '李审核', reviewed_at = '2026-12-13 09:00:00'"_s);

        // The record's no. is read back, since the helper returns only the set id.
        const qint64 no = caserecords::countOf(db, u"SELECT max(no) FROM x"_s);
        // A positive count means at least one stored item changed.
        QVERIFY(cbc::rejudgeCaseRecord(t.store->db(), no, t.store->history()) > 0);
        QSqlQuery hgb = cbc::execSql(db, u"SELECT fx, fanwei FROM bl_suju WHERE name = 'HGB'"_s);
        QVERIFY(hgb.next());
        QCOMPARE(hgb.value(0).toString(), hgbFlag);
        QCOMPARE(hgb.value(1).toString(), hgbRange);
        QSqlQuery set = cbc::execSql(db, u"SELECT critical, reviewed_by FROM shuju"_s);
        QVERIFY(set.next());
        QCOMPARE(set.value(0).toString(), critical);
        QCOMPARE(set.value(1).toString(), QString()); // the review was withdrawn with the change
        // LYM# 12.5 stood unflagged; mb's 1.2-3.2 flags it now.
        const QList<cbc::HistoryEntry> history = t.store->history().ofCaseRecord(QString::number(no));
        QVERIFY(std::any_of(history.cbegin(), history.cend(), [](const cbc::HistoryEntry &e) {
            return e.table == cbc::tables::ResultItem::table && e.field == cbc::tables::ResultItem::flag && e.newText == u"↑"_s;
        }));
        // Judged again with nothing changed, nothing changes.
        QCOMPARE(cbc::rejudgeCaseRecord(t.store->db(), no, t.store->history()), 0);
        // The notice waits only in the critical row.
        QCOMPARE(cbc::CriticalValueRepository(t.store->db()).noticeOf(setId)->waiting(), !critical.isEmpty());
    }

    // 保存 tells the window when a changed sex or age leaves result sets judged by the old ones.
    void savingTellsWhenResultsWereJudgedByAnotherPatient_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("withResults");
        QTest::addColumn<bool>("offered");
        QTest::newRow("sex changed") << u"sex"_s << u"女"_s << true << true;
        QTest::newRow("age changed") << u"age"_s << u"3个月"_s << true << true;
        QTest::newRow("name changed") << u"name"_s << u"李四"_s << true << false;
        QTest::newRow("no result set") << u"sex"_s << u"女"_s << false << false;
    }

    void savingTellsWhenResultsWereJudgedByAnotherPatient()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(bool, withResults);
        QFETCH(bool, offered);
        TempStore t;
        // A result set is added only for rows that need one.
        const QString no = caserecords::post(*t.store);
        if (withResults)
            caserecords::addResultSet(t.store->database(), no, u"0001"_s);
        cbc::RecordEditing editing(*t.store);
        cbc::Dataset &cases = t.store->caseRecords();
        cases.edit();
        // Changing sex or age on a record with results is reported to the window. A name change,
        // or a record with no result set, is not.
        cases.setValue(field, text);
        QCOMPARE(editing.saveChangedPatientOfResults(QDate(2026, 12, 13)), offered);
        // The second call finds nothing left unsaved and returns false in every row.
        QCOMPARE(editing.saveChangedPatientOfResults(QDate(2026, 12, 13)), false);
    }

    void acknowledgementRefusals_data()
    {
        QTest::addColumn<QString>("flag");
        QTest::addColumn<QString>("toldTo");
        QTest::addColumn<bool>("twice");
        QTest::addColumn<QString>("message");
        // Blanks alone name nobody.
        QTest::newRow("nobody named") << u"↑↑"_s << u"  "_s << false << u"请填写已通知的人"_s;
        // ↑ is not a critical value, so there is nothing to acknowledge.
        QTest::newRow("no critical value") << u"↑"_s << u"刘医生"_s << false << u"没有危急值"_s;
        // The first acknowledgement succeeds. The second is refused with a message naming who was
        // told.
        QTest::newRow("already acknowledged") << u"↓↓"_s << u"刘医生"_s << true << u"危急值已通知：刘医生"_s;
    }

    void acknowledgementRefusals()
    {
        QFETCH(QString, flag);
        QFETCH(QString, toldTo);
        QFETCH(bool, twice);
        QFETCH(QString, message);
        TempStore t;
        const qint64 setId = addResultSetFlagged(t, {{u"HGB"_s, flag}});
        cbc::CriticalValueRepository notices(t.store->db());
        if (twice)
            notices.acknowledge(setId, toldTo, t.store->history());
        try {
            notices.acknowledge(setId, toldTo, t.store->history());
            QFAIL("acknowledged");
        } catch (const cbc::Error &error) {
            QVERIFY2(error.text().contains(message), qPrintable(error.text()));
        }
        // A set id 100 past the new one does not exist, and acknowledging it throws as well.
        QVERIFY_THROWS_EXCEPTION(cbc::Error, notices.acknowledge(setId + 100, u"刘医生"_s, t.store->history()));
    }
};

// Runs without a GUI application, since no test here creates a widget.
QTEST_GUILESS_MAIN(TestPatientRanges)
#include "test_patientranges.moc"
