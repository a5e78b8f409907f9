// A transmission carrying a control lot's sample number is stored as a run of that lot, never under
// the case record selected for patients.
#include "importrig.h"
#include "qc/lotsheet.h"
#include "records/controllots.h"
#include "records/controlruns.h"
#include "records/resultsets.h"
#include "signedin.h"

using namespace Qt::StringLiterals;

namespace {

// The fixture's sample number with the fixture's WBC 11.2: in control at 11 ± 0.5, beyond 3 SD at 8 ± 1.
QByteArray sheet(const QString &expiry, const QString &wbcMean = u"11"_s, const QString &wbcSd = u"0.5"_s)
{
    return u"lot,level,sample_no,expiry,code,mean,sd\nL1,中,0012345,%1,WBC,%2,%3\n"_s.arg(expiry, wbcMean, wbcSd).toUtf8();
}

struct ControlRig : ImportRig
{
    explicit ControlRig(const QByteArray &lotSheet)
    {
        signInAs(*t.store, u"质控员"_s);
        cbc::ControlLotRepository(t.store->db())
            .importLots(cbc::readLotSheet(lotSheet), t.store->session(), t.store->history());
    }

    void receive(const QByteArray &bytes)
    {
        deliver(bytes);
        advance(10'000);
    }
    cbc::ControlRunRepository runs() { return cbc::ControlRunRepository(t.store->db()); }
};

QString today()
{
    return QDate::currentDate().toString(u"yyyy-MM-dd"_s);
}

// The fixture transmission of another (patient) sample number.
QByteArray patientSample()
{
    QByteArray bytes = Fixture::get().bytes;
    return bytes.replace("0012345", "0012346");
}

} // namespace

class TestControlImport : public QObject
{
    Q_OBJECT

private slots:
    void aControlSampleIsStoredAsARunOfItsLot()
    {
        ControlRig rig(sheet(today()));
        rig.receive(Fixture::get().bytes);
        QVERIFY(rig.failures.isEmpty());
        QCOMPARE(rig.stored.size(), 1);
        QCOMPARE(rig.stored[0].controlLot, u"L1"_s);
        QVERIFY(rig.stored[0].recordNo.isEmpty());
        QVERIFY(rig.stored[0].note.isEmpty());
        // Whole, with its 20 items, and under no case record.
        QCOMPARE(rig.resultItems(), 20);
        QCOMPARE(rig.count(u"SELECT count(*) FROM shuju WHERE hao = '%1'"_s.arg(rig.recordNo)), 0);
        QCOMPARE(rig.count(u"SELECT count(*) FROM shuju WHERE hao IS NULL"_s), 1);
        QVERIFY(cbc::ResultSetRepository(rig.t.store->db()).ofCaseRecord(rig.recordNo.toLongLong()).isEmpty());

        const QList<cbc::ControlRun> runs = rig.runs().runsOf(u"L1"_s, QDate::currentDate(), QDate::currentDate());
        QCOMPARE(runs.size(), 1);
        QCOMPARE(runs[0].resultSetId, rig.stored[0].id);
        QCOMPARE(runs[0].values.value(u"WBC"_s), 11.2);
        QCOMPARE(runs[0].values.value(u"P-LCR"_s), 23.4);
        QCOMPARE(runs[0].storedBy, u"质控员"_s);
        QVERIFY(!runs[0].outOfControl);
        QVERIFY(rig.captureFiles() == 0);
    }

    // An expired lot's sample number is a patient's: stored under the record, and the operator is told.
    void anExpiredLotsSampleIsStoredAsAPatients()
    {
        ControlRig rig(sheet(QDate::currentDate().addDays(-1).toString(u"yyyy-MM-dd"_s)));
        rig.receive(Fixture::get().bytes);
        QCOMPARE(rig.stored.size(), 1);
        QVERIFY(rig.stored[0].controlLot.isEmpty());
        QCOMPARE(rig.stored[0].recordNo, rig.recordNo);
        QVERIFY2(rig.stored[0].note.contains(u"过期"_s), qPrintable(rig.stored[0].note));
        QCOMPARE(rig.count(u"SELECT count(*) FROM shuju WHERE hao = '%1'"_s.arg(rig.recordNo)), 1);
        QCOMPARE(rig.count(u"SELECT count(*) FROM cbcdesk_qc_run"_s), 0);
    }

    // While a rejection stands without a corrective action, patient samples are marked.
    void patientSamplesAreMarkedWhileARejectionStands()
    {
        ControlRig rig(sheet(today(), u"8"_s, u"1"_s));
        rig.receive(Fixture::get().bytes);
        QVERIFY2(rig.stored.value(0).note.contains(u"1-3s"_s), qPrintable(rig.stored.value(0).note));
        QVERIFY(rig.runs().rejectionStands());

        rig.receive(patientSample());
        QCOMPARE(rig.stored.size(), 2);
        QCOMPARE(rig.stored[1].recordNo, rig.recordNo);
        cbc::ResultSetRepository sets(rig.t.store->db());
        QVERIFY(sets.measuredOutOfControl(rig.stored[1].id));

        rig.runs().recordCorrectiveAction(u"更换质控品后复测在控"_s, rig.t.store->session(), rig.t.store->history());
        rig.receive(patientSample());
        QCOMPARE(rig.stored.size(), 3);
        QVERIFY(!sets.measuredOutOfControl(rig.stored[2].id));
    }
};

QTEST_MAIN(TestControlImport)
#include "test_controlimport.moc"
