// Control lots, their runs and the corrective actions, on a real database.
#include "caserecords.h"
#include "common/error.h"
#include "db/tables.h"
#include "qc/lotsheet.h"
#include "records/changehistory.h"
#include "records/controllots.h"
#include "records/controlruns.h"
#include "records/resultsets.h"
#include "signedin.h"
#include "tempstore.h"

#include <QTest>

using namespace Qt::StringLiterals;
using cbc::Role;

namespace {

// A fixed today passed to every import and lookup, so expiry checks do not depend on the clock;
// against it lot L0 is past its expiry and L1 is still in use.
const QDate kToday(2026, 12, 13);

// Two levels of lot L1 (WBC target 5 ± 0.5 and 15 ± 1), and lot L0 of last year with its own number.
const QByteArray kSheet = "lot,level,sample_no,expiry,code,mean,sd\n"
                          "L1,低,QC-L,2027-03-31,WBC,5,0.5\n"
                          "L1,低,QC-L,2027-03-31,HGB,80,2\n"
                          "L1,高,QC-H,2027-03-31,WBC,15,1\n"
                          "L0,低,QC-OLD,2026-11-30,WBC,5,0.5\n";

// Each test builds its own Fixture, so every test starts from a new temporary store with both
// repositories bound to its database.
struct Fixture
{
    TempStore t;
    cbc::ControlLotRepository lots{t.store->db()};
    cbc::ControlRunRepository runs{t.store->db()};

    // Signs in before anything else, because imports, target changes and corrective actions check
    // the session's role; the default Administrator may do all of them.
    explicit Fixture(Role role = Role::Administrator) { signInAs(*t.store, u"质控员"_s, role); }

    int importSheet(const QByteArray &sheet = kSheet)
    {
        // The count returned is the number of lots newly added: the default sheet gives 3, while a
        // sheet that only changes stored lots gives 0.
        return lots.importLots(cbc::readLotSheet(sheet), t.store->session(), t.store->history(), kToday);
    }

    int count(const QString &table) const { return caserecords::count(t.store->database(), table); }

    // A result set apart from the case records with only a WBC value, stored as a run of the lot at `at`.
    cbc::ControlRun run(const QString &sampleNo, const QString &wbc, const QDateTime &at)
    {
        const QSqlDatabase db = t.store->database();
        // The result set gets an empty case number, so it belongs to no case record; its id is
        // read back as a number for the run.
        const qint64 set = caserecords::addResultSet(db, QString(), sampleNo).toLongLong();
        // Every item of the set except WBC gets an empty value, so WBC is the only code with a
        // value in these runs.
        cbc::execSql(db, u"UPDATE bl_suju SET jiegou = CASE WHEN name = 'WBC' THEN :v ELSE '' END WHERE hao = :h"_s,
                     {{u":v"_s, wbc}, {u":h"_s, QString::number(set)}});
        // value() throws std::bad_optional_access when no lot in use holds the sample number on
        // that day, so callers must pass a number of a lot in use at `at`.
        const cbc::ControlLot lot = lots.lotOfSample(sampleNo, at.date()).usable.value();
        return runs.store(lot, set, at, u"质控员"_s);
    }

    int historyRowsOf(const QString &table) const
    {
        // The table name is pasted into the SQL text, so only the table constants are passed here.
        return caserecords::countOf(t.store->database(),
                                    u"SELECT count(*) FROM cbcdesk_history WHERE table_name = '%1'"_s.arg(table));
    }
};

QDateTime at(int day, int hour = 8)
{
    // Times on the given day of the same month as kToday, on the hour, at 8:00 unless another hour
    // is given.
    return QDateTime(QDate(2026, 12, day), QTime(hour, 0));
}

} // namespace

class TestQualityControl : public QObject
{
    Q_OBJECT

private slots:
    void importsTheSheetByLotAndLevel()
    {
        Fixture f;
        // Four lines make three lots, one per lot and level: the two L1 low lines are one lot with
        // two targets.
        QCOMPARE(f.importSheet(), 3);
        QCOMPARE(f.lots.lotsNumbered(u"L1"_s).size(), 2);
        const cbc::ControlLot stored = f.lots.lotOfSample(u"QC-L"_s, kToday).usable.value();
        QCOMPARE(stored.lot, u"L1"_s);
        QCOMPARE(stored.level, u"低"_s);
        QCOMPARE(stored.expiry, QDate(2027, 3, 31));
        QCOMPARE(stored.targets.size(), 2);
        QCOMPARE(stored.targetOf(u"HGB"_s)->mean, 80.0);
        QVERIFY(f.historyRowsOf(cbc::tables::ControlLot::table) > 0);
        QVERIFY(f.historyRowsOf(cbc::tables::ControlTarget::table) > 0);

        // A second sheet for a lot already stored changes it in place.
        QCOMPARE(f.importSheet("lot,level,sample_no,expiry,code,mean,sd\nL1,低,QC-L,2027-04-30,WBC,5.2,0.4\n"), 0);
        // No lot is new, so the import returned 0; the stored low level now carries only the
        // sheet's WBC target, so HGB was dropped rather than kept.
        const cbc::ControlLot low = f.lots.lotOfSample(u"QC-L"_s, kToday).usable.value();
        QCOMPARE(low.expiry, QDate(2027, 4, 30));
        QCOMPARE(low.targets.size(), 1);
        QCOMPARE(low.targetOf(u"WBC"_s)->sd, 0.4);
        // Still three lot rows: the lot was changed in place, not added again.
        QCOMPARE(f.count(cbc::tables::ControlLot::table), 3);
    }

    void findsTheLotOfASampleNumber_data()
    {
        QTest::addColumn<QString>("sampleNo");
        QTest::addColumn<QString>("usable");
        QTest::addColumn<QString>("expired");
        QTest::newRow("in use") << u"QC-H"_s << u"L1"_s << u""_s;
        // Spaces around the number are ignored by the lookup.
        QTest::newRow("as the analyzer pads it") << u"  QC-H "_s << u"L1"_s << u""_s;
        // A lot past its expiry is reported as expired, never as usable.
        QTest::newRow("expired") << u"QC-OLD"_s << u""_s << u"L0"_s;
        // A number that belongs to no lot finds neither a usable nor an expired lot.
        QTest::newRow("a patient's") << u"0012345"_s << u""_s << u""_s;
        QTest::newRow("empty") << u""_s << u""_s << u""_s;
    }

    void findsTheLotOfASampleNumber()
    {
        QFETCH(QString, sampleNo);
        QFETCH(QString, usable);
        QFETCH(QString, expired);
        Fixture f;
        f.importSheet();
        const cbc::ControlLotRepository::SampleLot found = f.lots.lotOfSample(sampleNo, kToday);
        QCOMPARE(found.usable ? found.usable->lot : QString(), usable);
        QCOMPARE(found.expired ? found.expired->lot : QString(), expired);
        // The last day of use is still a day of use.
        QVERIFY(f.lots.lotOfSample(u"QC-OLD"_s, QDate(2026, 11, 30)).usable.has_value());
    }

    // A sheet is taken whole or not at all.
    void refusesASampleNumberOfAnotherLotInUse()
    {
        Fixture f;
        f.importSheet();
        const int historyBefore = f.count(cbc::tables::History::table);
        QVERIFY_THROWS_EXCEPTION(cbc::Error, f.importSheet("lot,level,sample_no,expiry,code,mean,sd\n"
                                                           "L2,低,QC-NEW,2027-06-30,WBC,5,0.5\n"
                                                           "L2,高,QC-H,2027-06-30,WBC,15,1\n"));
        // The L2 low line was valid alone, yet nothing of it was kept: the clash on QC-H with the
        // L1 high lot still in use rejects the whole sheet, and it leaves no history row.
        QCOMPARE(f.count(cbc::tables::ControlLot::table), 3);
        QVERIFY(!f.lots.lotOfSample(u"QC-NEW"_s, kToday).usable);
        QCOMPARE(f.count(cbc::tables::History::table), historyBefore);
        // The expired lot's number may be given to a new lot.
        QCOMPARE(f.importSheet("lot,level,sample_no,expiry,code,mean,sd\nL2,低,QC-OLD,2027-06-30,WBC,5,0.5\n"), 1);
        // The usable lot for QC-OLD is now L2.
        QCOMPARE(f.lots.lotOfSample(u"QC-OLD"_s, kToday).usable->lot, u"L2"_s);
    }

    void onlyAdministratorsAndReviewersManageQualityControl_data()
    {
        QTest::addColumn<Role>("role");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("管理员") << Role::Administrator << true;
        QTest::newRow("审核") << Role::Reviewer << true;
        QTest::newRow("检验") << Role::Technician << false;
    }

    void onlyAdministratorsAndReviewersManageQualityControl()
    {
        QFETCH(Role, role);
        QFETCH(bool, allowed);
        Fixture f;
        f.importSheet();
        // 6.8 against 5 ± 0.5 is (6.8 - 5) / 0.5 = 3.6 SD above the mean, so there is a rejection
        // for the corrective action to answer.
        f.run(u"QC-L"_s, u"6.8"_s, at(1)); // beyond 3 SD: out of control
        // Signing in after the run means only the three changes below run under the tested role.
        signInAs(*f.t.store, u"某人"_s, role);

        const auto importing = [&] { f.importSheet("lot,level,sample_no,expiry,code,mean,sd\nL3,低,QC-3,2027-06-30,WBC,5,0.5\n"); };
        const auto settingTargets = [&] {
            // Replaces the first L1 lot's targets with a single WBC target.
            f.lots.setTargets(f.lots.lotsNumbered(u"L1"_s).first().id, {{u"WBC"_s, 15.0, 1.0}}, f.t.store->session(),
                              f.t.store->history());
        };
        const auto correcting = [&] { f.runs.recordCorrectiveAction(u"更换试剂后复查"_s, f.t.store->session(), f.t.store->history()); };
        for (const auto &change : {std::function<void()>(importing), std::function<void()>(settingTargets),
                                   std::function<void()>(correcting)}) {
            if (allowed)
                change();
            else
                QVERIFY_THROWS_EXCEPTION(cbc::AccessDenied, change());
        }
        // Only an allowed import adds L3 as a fourth lot.
        QCOMPARE(f.count(cbc::tables::ControlLot::table), allowed ? 4 : 3);
        // Only an allowed corrective action answers the rejection from the run at day 1.
        QCOMPARE(f.runs.rejectionStands(), !allowed);
        // Each refused change is written to history with change_kind 'refused', one row per
        // attempt, so a Technician leaves three.
        QCOMPARE(caserecords::countOf(f.t.store->database(),
                                      u"SELECT count(*) FROM cbcdesk_history WHERE change_kind = 'refused'"_s),
                 allowed ? 0 : 3);
    }

    // Each run is judged with the runs before it, of its level and of the other levels of its lot.
    void judgesEachRunWithTheLotsEarlierRuns()
    {
        Fixture f;
        f.importSheet();
        // 5.2 is 0.4 SD above 5 and breaks no rule.
        QVERIFY(!f.run(u"QC-L"_s, u"5.2"_s, at(1)).outOfControl);
        // 6.2 is 2.4 SD above the mean: 1-2s only warns and rejects nothing.
        const cbc::ControlRun warned = f.run(u"QC-L"_s, u"6.2"_s, at(2));
        QCOMPARE(warned.rules, u"WBC 1-2s"_s);
        QVERIFY(!warned.outOfControl);
        QVERIFY(!f.runs.rejectionStands());
        // The high level the same day beyond +2 SD too: 2-2s across the levels.
        const cbc::ControlRun rejected = f.run(u"QC-H"_s, u"17.5"_s, at(2, 9));
        // 17.5 against 15 ± 1 is 2.5 SD; together with the low level's 2.4 SD that same day, two
        // results beyond +2 SD make 2-2s, which rejects.
        QCOMPARE(rejected.rules, u"WBC 1-2s、2-2s"_s);
        QVERIFY(rejected.outOfControl);
        QVERIFY(f.runs.rejectionStands());

        // Both dates are inclusive and the runs come in the order received, so the high run at
        // 9:00 on day 2 is last.
        const QList<cbc::ControlRun> month = f.runs.runsOf(u"L1"_s, QDate(2026, 12, 1), QDate(2026, 12, 2));
        QCOMPARE(month.size(), 3);
        QCOMPARE(month[2].level, u"高"_s);
        QCOMPARE(month[2].values.value(u"WBC"_s), 17.5);
        QCOMPARE(month[1].receivedAt, at(2));
        // A one-day range keeps only the two runs of day 2.
        QCOMPARE(f.runs.runsOf(u"L1"_s, QDate(2026, 12, 2), QDate(2026, 12, 2)).size(), 2);
        // Every run here used a number of L1, so L0 has none.
        QVERIFY(f.runs.runsOf(u"L0"_s, QDate(2026, 12, 1), QDate(2026, 12, 31)).isEmpty());
    }

    // Only a 管理员 takes a lot's targets from its first 20 runs, and only once it has them.
    void takesTargetsFromTheFirstTwentyRuns()
    {
        Fixture f;
        f.importSheet();
        const qint64 low = f.lots.lotOfSample(u"QC-L"_s, kToday).usable->id;
        const auto take = [&] { return f.lots.takeTargetsFromFirstRuns(low, f.t.store->session(), f.t.store->history()); };
        for (int i = 0; i < 19; ++i)
            f.run(u"QC-L"_s, i % 2 ? u"5.2"_s : u"4.8"_s, at(1 + i / 2, 8 + i % 2));
        QVERIFY_THROWS_EXCEPTION(cbc::Error, take());
        // The twentieth run makes ten of each value.
        f.run(u"QC-L"_s, u"5.2"_s, at(11));
        f.run(u"QC-L"_s, u"9.9"_s, at(12)); // the 21st counts no more
        signInAs(*f.t.store, u"李审核"_s, Role::Reviewer);
        // A Reviewer may not take targets, even with twenty runs.
        QVERIFY_THROWS_EXCEPTION(cbc::AccessDenied, take());
        signInAs(*f.t.store, u"管理"_s, Role::Administrator);
        const QList<cbc::ControlTarget> targets = take();
        QCOMPARE(targets.size(), 1); // only WBC has a value in every run
        const cbc::ControlTarget wbc = f.lots.lot(low)->targetOf(u"WBC"_s).value();
        // Ten 4.8 and ten 5.2 have a mean of 5.0; each deviation is 0.2, so the squares sum to
        // 0.8, and the square root of 0.8 / 19 gives a sample SD of about 0.2052 (dividing by 20
        // would give 0.2).
        QCOMPARE(wbc.mean, 5.0);
        QVERIFY(qAbs(wbc.sd - 0.2052) < 0.0001);
        // Taking replaces the targets as a whole: the sheet's HGB target is gone, as HGB had no
        // value in the runs.
        QVERIFY(!f.lots.lot(low)->targetOf(u"HGB"_s));
    }

    void aCorrectiveActionAnswersTheOpenRejections()
    {
        // The Reviewer role may record corrective actions.
        Fixture f(Role::Reviewer);
        f.importSheet();
        // With no open rejection there is nothing to answer, so recording throws.
        QVERIFY_THROWS_EXCEPTION(cbc::Error, f.runs.recordCorrectiveAction(u"无"_s, f.t.store->session(), f.t.store->history()));
        f.run(u"QC-L"_s, u"6.8"_s, at(1));
        // 11.0 against 15 ± 1 is 4 SD below the mean on the high level, a second rejection beside
        // the low level's +3.6 SD.
        f.run(u"QC-H"_s, u"11.0"_s, at(1, 9));
        QCOMPARE(f.runs.openRejections().size(), 2);
        // A text of only spaces counts as empty and throws.
        QVERIFY_THROWS_EXCEPTION(cbc::Error, f.runs.recordCorrectiveAction(u"  "_s, f.t.store->session(), f.t.store->history()));

        const cbc::CorrectiveAction action = f.runs.recordCorrectiveAction(
            u"重新校准后复测，在控"_s, f.t.store->session(), f.t.store->history(), at(1, 10));
        // The action is credited to the signed-in user, whatever the role.
        QCOMPARE(action.user, u"质控员"_s);
        QCOMPARE(action.takenAt, u"2026-12-01 10:00:00"_s);
        QVERIFY(!f.runs.rejectionStands());
        QCOMPARE(f.runs.correctiveActions().size(), 1);
        QCOMPARE(f.runs.correctiveActions().first().text, u"重新校准后复测，在控"_s);
        for (const cbc::ControlRun &run : f.runs.runsOf(u"L1"_s, QDate(2026, 12, 1), QDate(2026, 12, 1)))
            QCOMPARE(run.actionId, action.id);
        QCOMPARE(f.historyRowsOf(cbc::tables::CorrectiveAction::table), 4);
        QCOMPARE(f.historyRowsOf(cbc::tables::ControlRun::table), 2);

        // A later rejection stands again until its own action.
        f.run(u"QC-L"_s, u"1.0"_s, at(2));
        // 1.0 is 8 SD below 5, a new rejection that no action answers yet.
        QVERIFY(f.runs.rejectionStands());
    }
};

QTEST_MAIN(TestQualityControl)
#include "test_qualitycontrol.moc"
