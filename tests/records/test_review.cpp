/*
 * Tests reviewing a result set. A Fixture stores one case record dated kToday with one result set,
 * then adds four users while signed in as the administrator. It also opens RecordEditing on the
 * last three days, so window commands such as caseRecordClicked and reviewResultSet act on that
 * record. Reviews go through ReviewRepository::review or RecordEditing::reviewResultSet, and their
 * effect is read back through stateOf, the result sets dataset and the history of the set's row.
 * Corrections saved through saveResultItem are checked for withdrawing a review, and
 * SqlResultStore for recording who stored an imported set.
 */
#include "caserecords.h"
#include "common/error.h"
#include "db/tables.h"
#include "records/datastore.h"
#include "records/recordediting.h"
#include "records/review.h"
#include "records/sqlresultstore.h"
#include "records/useraccounts.h"
#include "tempstore.h"
#include "signedin.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The date of the fixture's record and of the review; the fixture's search reaches back three days
// from it.
const QDate kToday(2026, 12, 13);
// This time is read back as 2026-12-13 09:30:05: reviewedAt is stored as text, with the seconds
// zero-padded.
const QDateTime kReviewTime(kToday, QTime(9, 30, 5));

// One case record of today with one result set of 20 items, and a user of each role.
struct Fixture
{
    TempStore t;
    // Built on the store, which is why t is declared before it.
    cbc::RecordEditing editing{*t.store};
    qint64 setId = 0;

    Fixture()
    {
        const QSqlDatabase db = t.store->database();
        // The record number returned by add feeds addResultSet, whose key comes back as text and
        // is kept as a number.
        setId = caserecords::addResultSet(db, caserecords::add(db, u"王小明"_s, kToday), u"0001"_s).toLongLong();
        cbc::UserAccounts users(*t.store);
        signInAs(*t.store, u"管理"_s); // users are added by an administrator
        users.addUser(u"管理"_s, u"password-1"_s, u"管理员"_s);
        users.addUser(u"李审核"_s, u"password-2"_s, u"审核"_s);
        users.addUser(u"张检验"_s, u"password-3"_s, u"检验"_s);
        users.addUser(u"旧用户"_s, u"password-4"_s, u"操作员"_s); // a rights text of an older installation
        // Loads the case records of the three days up to kToday into editing, so that a later
        // caseRecordClicked lands on the fixture's record.
        editing.search(cbc::CaseSearch::lastDays(3, kToday));
    }

    // Builds a fresh repository on each call; nothing is kept between calls.
    cbc::ReviewRepository reviews() { return cbc::ReviewRepository(t.store->db()); }
    // value() throws std::bad_optional_access when stateOf finds no set, so a test that deletes
    // the set calls stateOf directly.
    cbc::ReviewState state() { return reviews().stateOf(setId).value(); }

    void review(const QString &user)
    {
        // The current user is set before the review so that the history lines carry that name.
        t.store->setCurrentUser(user);
        reviews().review(setId, user, t.store->history(), kReviewTime);
    }

    QList<cbc::HistoryEntry> historyOfSet()
    {
        // Returns the history entries of the result set's own row, keyed by the set id as text.
        return t.store->history().ofRow(cbc::tables::ResultSet::table, QString::number(setId));
    }
};

} // namespace

class TestReview : public QObject
{
    Q_OBJECT

private slots:
    void aStoredResultSetIsNotReviewed()
    {
        Fixture f;
        // A freshly stored set has no reviewer.
        QVERIFY(!f.state().reviewed());
        f.editing.caseRecordClicked();
        // After caseRecordClicked, the result sets dataset shows an empty reviewedBy as well.
        QCOMPARE(f.t.store->resultSets().text(cbc::tables::ResultSet::reviewedBy), QString());
    }

    void onlyAReviewerOrAnAdministratorMayReview_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("审核") << u"李审核"_s << true;
        QTest::newRow("管理员") << u"管理"_s << true;
        QTest::newRow("检验") << u"张检验"_s << false;
        QTest::newRow("unknown rights text") << u"旧用户"_s << false;
        // This name ends in a blank, so it matches no user and is refused like the other rows.
        QTest::newRow("no such user") << u"李审核 "_s << false;
    }

    // Refused in the repository itself, whatever the window shows, and nothing is written then.
    void onlyAReviewerOrAnAdministratorMayReview()
    {
        QFETCH(QString, user);
        QFETCH(bool, allowed);
        Fixture f;
        if (!allowed) {
            // The repository call throws AccessDenied; the checks below confirm that neither the
            // state nor the history changed.
            QVERIFY_THROWS_EXCEPTION(cbc::AccessDenied, f.review(user));
            QVERIFY(!f.state().reviewed());
            QVERIFY(f.historyOfSet().isEmpty());
            return;
        }
        f.review(user);
        QCOMPARE(f.state().reviewedBy, user);
        QCOMPARE(f.state().reviewedAt, u"2026-12-13 09:30:05"_s);
        const QList<cbc::HistoryEntry> history = f.historyOfSet();
        // One review writes two history lines for the set, and the first records the reviewer in
        // reviewedBy.
        QCOMPARE(history.size(), 2);
        QCOMPARE(history[0].user, user);
        QCOMPARE(history[0].field, cbc::tables::ResultSet::reviewedBy);
        QCOMPARE(history[0].newText, user);
    }

    void aResultSetWithoutItemsOrGoneIsNotReviewed()
    {
        Fixture f;
        const QSqlDatabase db = f.t.store->database();
        // First the set keeps its row but loses every item, then the row itself goes. Both reviews
        // throw, and stateOf finds nothing afterwards.
        cbc::execSql(db, u"DELETE FROM bl_suju"_s);
        QVERIFY_THROWS_EXCEPTION(cbc::Error, f.review(u"李审核"_s));
        cbc::execSql(db, u"DELETE FROM shuju"_s);
        QVERIFY_THROWS_EXCEPTION(cbc::Error, f.review(u"李审核"_s));
        QVERIFY(!f.reviews().stateOf(f.setId));
    }

    // The window's 审核 reviews the current result set as the signed-in user, and its line says so.
    void theWindowCommandReviewsTheCurrentResultSet()
    {
        Fixture f;
        f.editing.caseRecordClicked();
        f.t.store->setCurrentUser(u"张检验"_s);
        // reviewResultSet acts as the signed-in user, so the technician is refused and the
        // reviewer then succeeds on the same set.
        QVERIFY_THROWS_EXCEPTION(cbc::AccessDenied, f.editing.reviewResultSet());
        f.t.store->setCurrentUser(u"李审核"_s);
        f.editing.reviewResultSet();
        QCOMPARE(f.state().reviewedBy, u"李审核"_s);
        QCOMPARE(f.t.store->resultSets().text(cbc::tables::ResultSet::reviewedBy), u"李审核"_s);
    }

    void aCorrectionWithdrawsTheReview_data()
    {
        QTest::addColumn<bool>("reviewed");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("withdrawn");
        // A changed value withdraws the review. Retyping the stored 12.5 changes nothing and keeps
        // it, and a set never reviewed has nothing to withdraw.
        QTest::newRow("another value") << true << u"5.0"_s << true;
        QTest::newRow("the same value") << true << u"12.5"_s << false;
        QTest::newRow("not reviewed") << false << u"5.0"_s << false;
    }

    // In the same transaction as the correction, with a line in the history, until reviewed again.
    void aCorrectionWithdrawsTheReview()
    {
        QFETCH(bool, reviewed);
        QFETCH(QString, typed);
        QFETCH(bool, withdrawn);
        Fixture f;
        if (reviewed)
            f.review(u"李审核"_s);
        f.editing.caseRecordClicked();
        f.editing.resultSetClicked();
        // The correction is made by the technician, a role that may correct values but, as the
        // tests above show, may not review.
        f.t.store->setCurrentUser(u"张检验"_s);
        f.t.store->resultItems().setValue(cbc::tables::ResultItem::value, typed);
        f.editing.saveResultItem();

        // The correction itself is stored in every case.
        QCOMPARE(caserecords::count(f.t.store->database(), u"bl_suju"_s, u"jiegou = '%1'"_s.arg(typed)), typed == u"12.5"_s ? 20 : 1);
        QCOMPARE(f.state().reviewed(), reviewed && !withdrawn);
        QCOMPARE(f.t.store->resultSets().text(cbc::tables::ResultSet::reviewedBy).isEmpty(), !reviewed || withdrawn);
        const QList<cbc::HistoryEntry> history = f.historyOfSet();
        // Two lines from the review plus two from the withdrawal make four. A kept review leaves
        // its two lines, and no review leaves none.
        QCOMPARE(history.size(), withdrawn ? 4 : reviewed ? 2 : 0);
        if (!withdrawn)
            return;
        // The third line is the withdrawal: reviewedBy goes from the reviewer to empty, under the
        // technician's name.
        QCOMPARE(history[2].user, u"张检验"_s);
        QCOMPARE(history[2].field, cbc::tables::ResultSet::reviewedBy);
        QCOMPARE(history[2].oldText, u"李审核"_s);
        QCOMPARE(history[2].newText, QString());

        // After the withdrawal the set can be reviewed again, here by the administrator.
        f.review(u"管理"_s);
        QCOMPARE(f.state().reviewedBy, u"管理"_s);
    }

    // A correction that cannot be stored leaves the review as it was.
    void aRefusedCorrectionKeepsTheReview()
    {
        Fixture f;
        f.review(u"李审核"_s);
        f.editing.caseRecordClicked();
        f.editing.resultSetClicked();
        cbc::Dataset &items = f.t.store->resultItems();
        items.setValue(cbc::tables::ResultItem::value, u"5.0"_s);
        // The hook throws during the post, so the save fails. Because the withdrawal shares the
        // correction's transaction, the reviewer stays in place.
        items.setBeforePost([] { throw cbc::Error(u"refused"_s); });
        QVERIFY_THROWS_EXCEPTION(cbc::Error, f.editing.saveResultItem());
        QCOMPARE(f.state().reviewedBy, u"李审核"_s);
    }

    // The import names the user signed in when it stores the sample; a new result set is unreviewed.
    void theImportRecordsWhoStoredTheResultSet()
    {
        TempStore t;
        const QString no = caserecords::add(t.store->database(), u"王小明"_s, kToday);
        // The lambda supplies the user name that the store records as storedBy.
        cbc::SqlResultStore store(t.store->db(), [] { return u"张检验"_s; });
        // insertResultSet creates the set's row for record no. completeResultSet then adds the
        // sample number, a date text and one WBC item.
        const qint64 id = store.insertResultSet(no, u"r"_s, u"p"_s, u"w"_s);
        store.completeResultSet(id, u"0001"_s, u"2026-12-13"_s, {{u"WBC"_s, u"白细胞"_s, u"5.0"_s, {}, u"10^9/L"_s, u""_s}});
        const cbc::ReviewState state = cbc::ReviewRepository(t.store->db()).stateOf(id).value();
        QCOMPARE(state.storedBy, u"张检验"_s);
        // A newly imported set starts without a reviewer.
        QVERIFY(!state.reviewed());
        QCOMPARE(state.recordNo, no);
    }
};

// QTEST_MAIN supplies main() and runs every private slot of TestReview.
QTEST_MAIN(TestReview)
#include "test_review.moc"
