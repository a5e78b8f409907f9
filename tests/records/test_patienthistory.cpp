/*
 * Checks how PatientHistory groups result sets into one patient, how delta limits mark a changed
 * value, and how the delta limit table is guarded. Each test builds a fresh TempStore and adds
 * case records and result sets through the helpers below. It then patches dates, HGB values and
 * case numbers with direct SQL so that times and values are exact. History queries start from
 * scopeOf, whose result feeds earlierResultSets, previousResult and trend. Deltas are read from a
 * stored set with deltaFindingsOf or from plain values with deltaFinding, and limit tables are
 * written only after a sign-in because replaceAll checks the session's role.
 */
#include "caserecords.h"
#include "common/error.h"
#include "db/sqlexec.h"
#include "db/tables.h"
#include "records/changehistory.h"
#include "records/deltalimits.h"
#include "records/deltamarks.h"
#include "records/patienthistory.h"
#include "signedin.h"
#include "tempstore.h"

#include <QTest>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// A case record of name, sex and 病历号; returns its no.
QString addRecord(const QSqlDatabase &db, const QString &name, const QString &sex, const QString &caseNumber)
{
    // Every record is dated 2026-11-01. Sex and case number (blh) are then set on its row by no,
    // which comes back as text and is bound as a number.
    const QString no = caserecords::add(db, name, QDate(2026, 11, 1));
    cbc::execSql(db, u"UPDATE x SET sex = :s, blh = :b WHERE no = :n"_s,
                 {{u":s"_s, sex}, {u":b"_s, caseNumber}, {u":n"_s, no.toLongLong()}});
    return no;
}

// A result set of the 20 items under a case record, measured at `measuredAt`, with HGB at `hgb`.
qint64 addMeasured(const QSqlDatabase &db, const QString &recordNo, const QString &measuredAt, const QString &hgb = u"130"_s)
{
    // The set starts with the fixture's items for 0001. Only its riqi and its HGB value are
    // overwritten afterwards, so every other item keeps the fixture's value.
    const QString id = caserecords::addResultSet(db, recordNo, u"0001"_s);
    cbc::execSql(db, u"UPDATE shuju SET riqi = :r WHERE id = :i"_s, {{u":r"_s, measuredAt}, {u":i"_s, id.toLongLong()}});
    // Items are tied to their set by hao, matched here against the set id as text.
    cbc::execSql(db, u"UPDATE bl_suju SET jiegou = :v WHERE hao = :h AND name = 'HGB'"_s, {{u":v"_s, hgb}, {u":h"_s, id}});
    return id.toLongLong();
}

QList<qint64> idsOf(const QList<cbc::PatientResultSet> &sets)
{
    QList<qint64> ids;
    for (const cbc::PatientResultSet &set : sets)
        ids << set.id;
    return ids;
}

// The scope is dereferenced directly, so callers pass only a set that has a patient scope. `taken`
// holds record numbers accepted as the same patient.
QList<qint64> earlierThan(cbc::Database &db, qint64 setId, const QStringList &taken = {})
{
    cbc::PatientHistory history(db);
    return idsOf(history.earlierResultSets(*history.scopeOf(setId, taken)));
}

void storeLimits(TempStore &t, const QList<cbc::DeltaLimit> &limits)
{
    // replaceAll checks the signed-in role, so the helper signs in as 管理 before writing.
    // theDeltaTableIsAnAdministrators shows that a technician is refused.
    signInAs(*t.store, u"管理"_s);
    cbc::DeltaLimitRepository(t.store->db()).replaceAll(limits, t.store->session(), t.store->history());
}

} // namespace

class TestPatientHistory : public QObject
{
    Q_OBJECT

private slots:
    // One patient by 病历号 across case records: only what was measured before, newest first; other
    // patients, a record of the same name without the number and control runs never.
    void theSameCaseNumberIsOnePatient()
    {
        TempStore t;
        const QSqlDatabase db = t.store->database();
        const QString first = addRecord(db, u"王芳"_s, u"女"_s, u"B100"_s);
        const QString second = addRecord(db, u"王芳"_s, u"女"_s, u"B100"_s);
        const QString other = addRecord(db, u"王芳"_s, u"女"_s, u"B200"_s);
        const QString unnumbered = addRecord(db, u"王芳"_s, u"女"_s, {});
        // current is measured on 12-01. Of the sets below, only middle and oldest share B100 and
        // come before it.
        const qint64 oldest = addMeasured(db, first, u"2026-11-02 08:00:00"_s);
        const qint64 middle = addMeasured(db, second, u"2026-11-20 09:30:00"_s);
        const qint64 current = addMeasured(db, first, u"2026-12-01 10:30:15"_s);
        addMeasured(db, second, u"2026-12-05 07:00:00"_s); // later: not earlier
        addMeasured(db, other, u"2026-11-25 07:00:00"_s);
        addMeasured(db, unnumbered, u"2026-11-26 07:00:00"_s);
        // This set is under the same record and dated 11-27, so it would count as earlier.
        // Clearing its hao makes it a control run, which history leaves out.
        const qint64 control = addMeasured(db, first, u"2026-11-27 07:00:00"_s);
        cbc::execSql(db, u"UPDATE shuju SET hao = NULL WHERE id = :i"_s, {{u":i"_s, control}});

        // Newest first: middle (11-20) comes before oldest (11-02). The 12-05 set, B200, the
        // unnumbered record and the control run are all absent.
        QCOMPARE(earlierThan(t.store->db(), current), (QList<qint64>{middle, oldest}));
        cbc::PatientHistory history(t.store->db());
        const QList<cbc::PatientResultSet> earlier = history.earlierResultSets(*history.scopeOf(current));
        QCOMPARE(earlier.first().recordNo, second);
        QCOMPARE(earlier.first().measuredAt, u"2026-11-20 09:30:00"_s);
        QCOMPARE(earlier.first().flagCount, 1); // the WBC item the fixture flags
        // A control run has no patient scope at all.
        QVERIFY(!history.scopeOf(control));
        QVERIFY(history.possibleSamePatient(first.toLongLong()).isEmpty()); // a numbered record is never offered
    }

    // Without a 病历号 the records of the same name and sex are offered, and joined only when taken.
    void possibleSamePatient_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("sex");
        QTest::addColumn<QString>("caseNumber");
        QTest::addColumn<bool>("offered");
        QTest::newRow("same name and sex") << u"李强"_s << u"男"_s << QString() << true;
        QTest::newRow("same name and sex, numbered") << u"李强"_s << u"男"_s << u"B7"_s << true;
        QTest::newRow("other sex") << u"李强"_s << u"女"_s << QString() << false;
        QTest::newRow("other name") << u"李刚"_s << u"男"_s << QString() << false;
    }

    void possibleSamePatient()
    {
        QFETCH(QString, name);
        QFETCH(QString, sex);
        QFETCH(QString, caseNumber);
        QFETCH(bool, offered);
        TempStore t;
        const QSqlDatabase db = t.store->database();
        // A 病历号 of blanks alone counts as none, so the current record is open to offers.
        const QString current = addRecord(db, u"李强"_s, u"男"_s, u"  "_s);
        const QString candidate = addRecord(db, name, sex, caseNumber);
        const qint64 before = addMeasured(db, candidate, u"2026-11-10 08:00:00"_s);
        const qint64 now = addMeasured(db, current, u"2026-12-01 08:00:00"_s);

        cbc::PatientHistory history(t.store->db());
        const QList<cbc::CaseRecordSummary> offers = history.possibleSamePatient(current.toLongLong());
        // Name and sex must both match. A candidate with its own number is still offered, because
        // it is the current record that lacks one.
        QCOMPARE(offers.size(), offered ? 1 : 0);
        QVERIFY(earlierThan(t.store->db(), now).isEmpty()); // never joined silently
        if (offered) {
            QCOMPARE(QString::number(offers.first().no), candidate);
            // Passing the candidate's no. as taken joins it, and its earlier set then appears.
            QCOMPARE(earlierThan(t.store->db(), now, {candidate}), QList<qint64>{before});
        }
    }

    void aRecordWithoutANameIsOfferedNothing()
    {
        TempStore t;
        const QSqlDatabase db = t.store->database();
        // Both records have empty names and the same sex, and an empty name is matched by nothing.
        const QString current = addRecord(db, {}, u"男"_s, {});
        addRecord(db, {}, u"男"_s, {});
        QVERIFY(cbc::PatientHistory(t.store->db()).possibleSamePatient(current.toLongLong()).isEmpty());
    }

    // HGB may change by 20 g/L within 3 days: exactly 20 is plausible, a hair more is not; a previous
    // value older than the limit's days is not compared.
    void deltaFlagsAtTheBoundary_data()
    {
        QTest::addColumn<QString>("previousAt");
        QTest::addColumn<QString>("previous");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("note");
        // The current set is measured at 2026-12-04 09:00, which puts day1 less than three days
        // before it.
        const QString day1 = u"2026-12-01 10:00:00"_s;
        QTest::newRow("down exactly the limit") << day1 << u"130"_s << u"110"_s << QString();
        QTest::newRow("up exactly the limit") << day1 << u"130"_s << u"150"_s << QString();
        // 109.9 - 130 = -20.1, which is past the limit of 20. The note shows the previous value,
        // its time and the signed change.
        QTest::newRow("down beyond") << day1 << u"130"_s << u"109.9"_s << u"Δ 上次 130（2026-12-01 10:00:00），变化 -20.1"_s;
        QTest::newRow("up beyond") << day1 << u"130"_s << u"151"_s << u"Δ 上次 130（2026-12-01 10:00:00），变化 +21"_s;
        // 130 to 95 is -35, and a previous value from 12-01 23:00 is still compared.
        QTest::newRow("three days before") << u"2026-12-01 23:00:00"_s << u"130"_s << u"95"_s
                                           << u"Δ 上次 130（2026-12-01 23:00:00），变化 -35"_s;
        // The change is as large as in the row above, but a previous value from 11-29 23:00 is
        // outside the 3 days and is not compared.
        QTest::newRow("four days before") << u"2026-11-29 23:00:00"_s << u"130"_s << u"95"_s << QString();
        // A value that is not a number yields no finding.
        QTest::newRow("not a number") << day1 << u"130"_s << u"***"_s << QString();
    }

    void deltaFlagsAtTheBoundary()
    {
        QFETCH(QString, previousAt);
        QFETCH(QString, previous);
        QFETCH(QString, current);
        QFETCH(QString, note);
        TempStore t;
        // MCV also has a limit, which shows that an unchanged item with a limit stays unmarked.
        storeLimits(t, {{u"HGB"_s, u"20"_s, u"3"_s}, {u"MCV"_s, u"0.3"_s, u"3"_s}});
        const QSqlDatabase db = t.store->database();
        const QString record = addRecord(db, u"赵敏"_s, u"女"_s, u"B9"_s);
        addMeasured(db, record, previousAt, previous);
        const qint64 now = addMeasured(db, record, u"2026-12-04 09:00:00"_s, current);
        // Findings are keyed by item code, so only HGB can appear here.
        const QHash<QString, cbc::DeltaFinding> findings = cbc::deltaFindingsOf(t.store->db(), now);
        // Every other item holds 12.5 both times: unchanged, unmarked.
        QCOMPARE(findings.size(), note.isEmpty() ? 0 : 1);
        if (!note.isEmpty())
            QCOMPARE(cbc::deltaNote(findings.value(u"HGB"_s)), note);
    }

    // Decimal values whose binary difference lands a hair beyond a limit they equal are not marked.
    void aDecimalChangeEqualToTheLimitIsNotMarked()
    {
        // In doubles, 0.4 - 0.1 is 0.30000000000000004, just over 0.3, yet this change equals the
        // limit and is not marked. The change 0.41 - 0.1 = 0.31 is marked.
        const QList<cbc::DeltaLimit> limits{{u"PCT"_s, u"0.3"_s, u"3"_s}};
        const QString at = u"2026-12-01 08:00:00"_s;
        QVERIFY(!cbc::deltaFinding(limits, u"PCT"_s, {u"0.4"_s, at}, {u"0.1"_s, at}));
        QVERIFY(cbc::deltaFinding(limits, u"PCT"_s, {u"0.41"_s, at}, {u"0.1"_s, at}));
    }

    // A patient with one result set: no history, no previous result, no delta; the trend its one point.
    void aPatientWithOneResultSet()
    {
        TempStore t;
        // A one-unit limit over 30 days would mark almost any earlier HGB, so an empty result
        // shows that there is nothing to compare.
        storeLimits(t, {{u"HGB"_s, u"1"_s, u"30"_s}});
        const QSqlDatabase db = t.store->database();
        const QString record = addRecord(db, u"孙丽"_s, u"女"_s, u"B1"_s);
        const qint64 only = addMeasured(db, record, u"2026-12-01 08:00:00"_s, u"95"_s);
        cbc::PatientHistory history(t.store->db());
        const cbc::PatientScope scope = *history.scopeOf(only);
        QVERIFY(history.earlierResultSets(scope).isEmpty());
        QVERIFY(!history.previousResult(scope));
        QVERIFY(cbc::deltaFindingsOf(t.store->db(), only).isEmpty());
        const QList<cbc::TrendPoint> trend = history.trend(scope.patient, u"HGB"_s);
        QCOMPARE(trend.size(), 1);
        QCOMPARE(trend.first().value, u"95"_s);
    }

    // The trend runs in time order over every record of the patient, whatever order they were stored in.
    void theTrendRunsInTimeOrder()
    {
        TempStore t;
        const QSqlDatabase db = t.store->database();
        const QString later = addRecord(db, u"周杰"_s, u"男"_s, u"B5"_s);
        const QString earlier = addRecord(db, u"周杰"_s, u"男"_s, u"B5"_s);
        addMeasured(db, later, u"2026-12-10 08:00:00"_s, u"120"_s);
        addMeasured(db, earlier, u"2026-11-10 08:00:00"_s, u"140"_s);
        addMeasured(db, later, u"2026-11-25 08:00:00"_s, u"131"_s);
        cbc::PatientHistory history(t.store->db());
        QStringList values;
        // later is stored first and holds the newest and the middle set. The trend sorts by time
        // across both records: 140 (11-10), 131 (11-25), 120 (12-10).
        for (const cbc::TrendPoint &point : history.trend(history.patientOf(later.toLongLong()), u"HGB"_s))
            values << point.value;
        QCOMPARE(values, (QStringList{u"140"_s, u"131"_s, u"120"_s}));
        // P-LCR is stored with a blank after its code; it is asked for without one.
        QCOMPARE(history.trend({{}, {later}}, u"P-LCR"_s).size(), 2);
    }

    // The delta table is a 管理员's, replaced whole with its history; a wrong table changes nothing.
    void theDeltaTableIsAnAdministrators_data()
    {
        QTest::addColumn<int>("role");
        QTest::addColumn<QList<cbc::DeltaLimit>>("table");
        QTest::addColumn<QString>("message");
        // This one row passes every content check, so the technician row is refused for its role
        // alone.
        const QList<cbc::DeltaLimit> sound{{u"HGB"_s, u"20"_s, u"3"_s}};
        QTest::newRow("technician") << int(cbc::Role::Technician) << sound << u"权限不足"_s;
        // HB is not an item code, and the message names row 1.
        QTest::newRow("unknown code") << int(cbc::Role::Administrator)
                                      << QList<cbc::DeltaLimit>{{u"HB"_s, u"20"_s, u"3"_s}} << u"第 1 行：项目代码“HB”"_s;
        // A maximum change of 0 and a fractional number of days are both refused.
        QTest::newRow("no change") << int(cbc::Role::Administrator)
                                   << QList<cbc::DeltaLimit>{{u"HGB"_s, u"0"_s, u"3"_s}} << u"最大变化“0”"_s;
        QTest::newRow("part days") << int(cbc::Role::Administrator)
                                   << QList<cbc::DeltaLimit>{{u"HGB"_s, u"20"_s, u"1.5"_s}} << u"天数“1.5”"_s;
        // A repeated code is reported on its second row.
        QTest::newRow("twice") << int(cbc::Role::Administrator)
                               << QList<cbc::DeltaLimit>{{u"HGB"_s, u"20"_s, u"3"_s}, {u"HGB"_s, u"10"_s, u"1"_s}}
                               << u"第 2 行：项目代码“HGB”已有一行"_s;
    }

    void theDeltaTableIsAnAdministrators()
    {
        QFETCH(int, role);
        QFETCH(QList<cbc::DeltaLimit>, table);
        QFETCH(QString, message);
        TempStore t;
        // This is the table each refusal must leave exactly as it was.
        const QList<cbc::DeltaLimit> before{{u"PLT"_s, u"100"_s, u"3"_s}};
        storeLimits(t, before);
        cbc::DeltaLimitRepository limits(t.store->db());
        QCOMPARE(limits.all(), before);
        // Storing the table wrote history for row 1, so a replacement is on record.
        QVERIFY(!t.store->history().ofRow(cbc::tables::DeltaLimit::table, u"1"_s).isEmpty());
        // Signing in again replaces the session that replaceAll checks.
        signInAs(*t.store, u"某人"_s, cbc::Role(role));
        try {
            limits.replaceAll(table, t.store->session(), t.store->history());
            QFAIL("the table was taken");
        } catch (const cbc::Error &error) {
            QVERIFY2(error.text().contains(message), qPrintable(error.text()));
        }
        // Nothing was written, and the table is unchanged after the error.
        QCOMPARE(limits.all(), before);
    }
};

// Runs without a GUI application, since no test here creates a widget.
QTEST_GUILESS_MAIN(TestPatientHistory)
#include "test_patienthistory.moc"
