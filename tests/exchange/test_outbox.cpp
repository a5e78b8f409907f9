/*
 * Checks when released result sets enter the outbox and what their HL7 messages carry. Fixture
 * builds a temporary store with one case record of today, under a name holding every HL7
 * separator, and users of three roles. It sets the delivery settings with or without review and
 * stores a 20-item result set the way the import does. review() and correctFirstItem() then drive
 * the review and correction paths. The tests compare outbox counts, message statuses F and C,
 * control ids and the parsed message fields against the stored rows, and check that only an
 * administrator may resend or change the target.
 */
#include "caserecords.h"
#include "common/error.h"
#include "db/tables.h"
#include "hl7peer.h"
#include "records/outbox.h"
#include "records/recordediting.h"
#include "records/review.h"
#include "records/sqlresultstore.h"
#include "records/useraccounts.h"
#include "signedin.h"
#include "tempstore.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// A fixed today, so that the three-day search below finds the record.
const QDate kToday(2026, 12, 13);
// Every separator HL7 knows, in the name the receiving system must get back whole.
const QString kAwkwardName = u"王|小^明~\\二&"_s;

// One case record of today with one result set of 20 items, and a user of each role.
struct Fixture
{
    TempStore t;
    cbc::RecordEditing editing{*t.store};
    cbc::OutboxRepository outbox{t.store->db()};
    qint64 setId = 0;

    explicit Fixture(bool withoutReview = false)
    {
        QSqlDatabase db = t.store->database();
        const QString no = caserecords::add(db, kAwkwardName, kToday);
        // Fills in the patient and visit fields that the message is expected to carry.
        cbc::execSql(db, u"UPDATE x SET sex = '女', keshi = '内科', chaoshenghao = '12床', jianchayisheng = '李医生', blh = 'B-0042' WHERE no = :no"_s,
                     {{u":no"_s, no}});
        cbc::UserAccounts users(*t.store);
        signInAs(*t.store, u"管理"_s);
        users.addUser(u"管理"_s, u"password-1"_s, u"管理员"_s);
        users.addUser(u"李审核"_s, u"password-2"_s, u"审核"_s);
        users.addUser(u"张检验"_s, u"password-3"_s, u"检验"_s);
        // Sets the target and the without-review switch. The administrator role is passed because
        // only it may change these settings.
        outbox.setDeliverySettings({{u"127.0.0.1"_s, 2575, {}}, withoutReview}, cbc::Role::Administrator);
        // Stored as the import stores it, so a release on storing happens here.
        cbc::SqlResultStore store(t.store->db());
        // An empty result set is created first. completeResultSet then fills it, and with the
        // without-review setting on, that completion is what queues the message.
        setId = store.insertResultSet(no, {}, {}, {});
        QList<cbc::ResultItem> items;
        for (const cbc::CatalogueEntry &entry : cbc::catalogue())
            items << cbc::ResultItem{entry.code, entry.name, entry.code == u"HGB"_s ? u"n/a"_s : u"12.5"_s,
                                     entry.code == u"WBC"_s ? u"↑"_s : entry.code == u"PLT"_s ? u"↓"_s : QString(),
                                     entry.unit, entry.range};
        store.completeResultSet(setId, u"0001"_s, u"2026-12-13 09:30:05"_s, items);
        // The search loads today's records into the editing view, which correctFirstItem selects
        // from.
        editing.search(cbc::CaseSearch::lastDays(3, kToday));
    }

    void review(const QString &user = u"李审核"_s)
    {
        // The current user is set before the review, because that user's role decides whether the
        // review is allowed.
        t.store->setCurrentUser(user);
        cbc::ReviewRepository(t.store->db()).review(setId, user, t.store->history());
    }

    void correctFirstItem(const QString &value)
    {
        // Selects the case record and then its result set, so the first item row is the one
        // edited.
        editing.caseRecordClicked();
        editing.resultSetClicked();
        t.store->setCurrentUser(u"张检验"_s);
        t.store->resultItems().setValue(cbc::tables::ResultItem::value, value);
        editing.saveResultItem();
    }

    QList<QByteArray> messages() const
    {
        QList<QByteArray> raw;
        for (const cbc::OutboxMessage &m : outbox.all())
            raw << m.message;
        return raw;
    }
};

} // namespace

class TestOutbox : public QObject
{
    Q_OBJECT

private slots:
    // The release, and only the release, queues the message: in the review's transaction, or in the
    // import's when results go out without review.
    void releaseQueuesOneMessage_data()
    {
        QTest::addColumn<bool>("withoutReview");
        QTest::addColumn<QString>("reviewer");
        QTest::addColumn<int>("queuedWhenStored");
        QTest::addColumn<int>("queuedAfterReview");
        // A technician's review is refused, so nothing is queued. Without review, the message is
        // queued at storing, and a later review adds no second one.
        QTest::newRow("review required, reviewed") << false << u"李审核"_s << 0 << 1;
        QTest::newRow("review required, technician refused") << false << u"张检验"_s << 0 << 0;
        QTest::newRow("without review, reviewed later") << true << u"李审核"_s << 1 << 1;
    }
    void releaseQueuesOneMessage()
    {
        QFETCH(bool, withoutReview);
        QFETCH(QString, reviewer);
        Fixture f(withoutReview);
        QTEST(f.outbox.counts().waiting, "queuedWhenStored");
        // A refused review throws AccessDenied. It is caught so the counts can still be checked.
        try {
            f.review(reviewer);
        } catch (const cbc::AccessDenied &) {
        }
        QTEST(f.outbox.counts().waiting, "queuedAfterReview");
        QCOMPARE(f.outbox.counts().refused, 0);
        for (const cbc::OutboxMessage &m : f.outbox.all()) {
            QCOMPARE(m.status, u"F"_s);
            QCOMPARE(m.resultSetId, f.setId);
            // The control id in the message header must match the stored one.
            QCOMPARE(hl7peer::controlIdOf(m.message), m.controlId);
        }
    }

    // Switched to sending without review after a result set was stored: its review releases it.
    void aResultSetStoredBeforeTheSettingGoesOutAtItsReview()
    {
        Fixture f;
        // Turning on the without-review setting after storing queues nothing by itself.
        f.outbox.setDeliverySettings({{u"127.0.0.1"_s, 2575, {}}, true}, cbc::Role::Administrator);
        QCOMPARE(f.outbox.counts().waiting, 0);
        f.review();
        QCOMPARE(f.outbox.counts().waiting, 1);
        QCOMPARE(f.outbox.all().first().status, u"F"_s);
    }

    // What the receiving system reads equals what is stored: patient, visit, every item.
    void theReceivingSystemReadsTheStoredResults()
    {
        Fixture f;
        f.review();
        // The test peer parses the stored bytes the way a receiving system would.
        const QList<QJsonObject> parsed = hl7peer::parsed(f.messages());
        QCOMPARE(parsed.size(), 1);
        const QJsonObject m = parsed.first();
        QCOMPARE(m[u"type"_s].toString(), u"ORU^R01^ORU_R01"_s);
        QCOMPARE(m[u"charset"_s].toString(), u"UNICODE UTF-8"_s);
        QCOMPARE(m[u"controlId"_s].toString(), f.outbox.all().first().controlId);
        QCOMPARE(m[u"name"_s].toString(), kAwkwardName);
        QCOMPARE(m[u"patientId"_s].toString(), u"B-0042"_s);
        QCOMPARE(m[u"sex"_s].toString(), u"F"_s);
        QCOMPARE(m[u"department"_s].toString(), u"内科"_s);
        QCOMPARE(m[u"bed"_s].toString(), u"12床"_s);
        QCOMPARE(m[u"doctor"_s].toString(), u"李医生"_s);
        QCOMPARE(m[u"sample"_s].toString(), u"0001"_s);
        QCOMPARE(m[u"status"_s].toString(), u"F"_s);
        // The stored item rows come in stored order, and the message items must follow the same
        // order.
        const QList<cbc::StoredRow> stored = cbc::ResultSetRepository(f.t.store->db()).itemRows(f.setId);
        const QJsonArray items = m[u"items"_s].toArray();
        QCOMPARE(items.size(), stored.size());
        QCOMPARE(items.size(), 20);
        for (int i = 0; i < items.size(); ++i) {
            const QJsonObject item = items[i].toObject();
            const cbc::StoredRow &row = stored[i];
            const QString code = row.value(cbc::tables::ResultItem::code).toString();
            // The stored code may carry padding, but the message holds the trimmed code.
            QCOMPARE(item[u"code"_s].toString(), code.trimmed());
            QVERIFY2(!item[u"loinc"_s].toString().isEmpty(), qPrintable(code));
            QCOMPARE(item[u"value"_s].toString(), row.value(cbc::tables::ResultItem::value).toString());
            // HGB's value n/a goes out as a string (ST), and the numeric values go out as NM.
            QCOMPARE(item[u"type"_s].toString(), code == u"HGB"_s ? u"ST"_s : u"NM"_s);
            QCOMPARE(item[u"range"_s].toString(), row.value(cbc::tables::ResultItem::range).toString());
            QCOMPARE(item[u"flag"_s].toString(), code == u"WBC"_s ? u"H"_s : code == u"PLT"_s ? u"L"_s : u"N"_s);
            QCOMPARE(item[u"status"_s].toString(), u"F"_s);
            // The unit may not contain the component separator ^.
            QVERIFY(!item[u"unit"_s].toString().contains(u'^'));
        }
        // The first catalogue item's code and unit are checked as exact values.
        QCOMPARE(items[0].toObject()[u"loinc"_s].toString(), u"6690-2"_s);
        QCOMPARE(items[0].toObject()[u"unit"_s].toString(), u"10*9/L"_s);
    }

    // A correction of a released result set goes out again as a correction, the corrected item marked.
    void aCorrectionGoesOutAsCorrection_data()
    {
        QTest::addColumn<bool>("withoutReview");
        QTest::newRow("without review: at the correction") << true;
        QTest::newRow("review required: at the next review") << false;
    }
    void aCorrectionGoesOutAsCorrection()
    {
        QFETCH(bool, withoutReview);
        Fixture f(withoutReview);
        if (!withoutReview)
            f.review();
        f.correctFirstItem(u"7.7"_s);
        if (!withoutReview) {
            QCOMPARE(f.outbox.counts().waiting, 1); // withdrawn: nothing goes until reviewed again
            f.review();
        }
        const QList<cbc::OutboxMessage> all = f.outbox.all();
        // The original message, with status F, stays next to the correction, with status C, and
        // each has its own control id.
        QCOMPARE(all.size(), 2);
        QCOMPARE(all[0].status, u"F"_s);
        QCOMPARE(all[1].status, u"C"_s);
        QVERIFY(all[0].controlId != all[1].controlId);
        const QJsonObject correction = hl7peer::parsed({all[1].message}).value(0);
        QCOMPARE(correction[u"status"_s].toString(), u"C"_s);
        const QJsonArray items = correction[u"items"_s].toArray();
        QCOMPARE(items.size(), 20);
        QCOMPARE(items[0].toObject()[u"value"_s].toString(), u"7.7"_s);
        // Only the corrected first item is marked C, and the others stay F.
        QCOMPARE(items[0].toObject()[u"status"_s].toString(), u"C"_s);
        QCOMPARE(items[1].toObject()[u"status"_s].toString(), u"F"_s);
    }

    // Refused messages wait for an administrator; nobody else puts them back, nor changes the target.
    void onlyAnAdministratorResends()
    {
        Fixture f;
        f.review();
        const qint64 id = f.outbox.all().first().id;
        f.outbox.markRefused(id, u"Patient unknown"_s);
        QCOMPARE(f.outbox.counts().refused, 1);
        // A refused message is not offered as the next one to send.
        QVERIFY(!f.outbox.nextWaiting());
        for (const cbc::Role role : {cbc::Role::Technician, cbc::Role::Reviewer}) {
            QVERIFY_THROWS_EXCEPTION(cbc::AccessDenied, f.outbox.resend(id, role));
            QVERIFY_THROWS_EXCEPTION(cbc::AccessDenied, f.outbox.setDeliverySettings({}, role));
        }
        // The failed attempts by other roles left the refusal reason as it was.
        QCOMPARE(f.outbox.message(id)->reason, u"Patient unknown"_s);
        f.outbox.resend(id, cbc::Role::Administrator);
        QCOMPARE(f.outbox.nextWaiting()->id, id);
        QVERIFY(f.outbox.message(id)->reason.isEmpty());
        // Resending a message that is already waiting throws, and so does resending an unknown id.
        QVERIFY_THROWS_EXCEPTION(cbc::Error, f.outbox.resend(id, cbc::Role::Administrator)); // waiting already
        // The refused settings change by other roles left the target port as it was.
        QCOMPARE(f.outbox.deliverySettings().target.port, 2575);
        QVERIFY_THROWS_EXCEPTION(cbc::Error, f.outbox.resend(id + 100, cbc::Role::Administrator));
    }
};

QTEST_GUILESS_MAIN(TestOutbox)
#include "test_outbox.moc"
