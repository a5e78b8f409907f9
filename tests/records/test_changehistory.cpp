/*
 * Checks that each kind of edit made through the data store writes matching rows to
 * cbcdesk_history, and that a failure in either the edit or its history undoes both.
 * eachChangeWritesItsHistory applies one change per data row to a fresh Fixture and checks the
 * stored value. It then takes the newest history row for the expected table and field and compares
 * its kind, texts, user and time. A second Fixture with the history table renamed must see the
 * same change throw and leave the data as it was. Further tests cover refused statements, original
 * analyzer values, login attribution, history outliving deleted records, per-record filtering,
 * schema upgrade and nested transactions.
 */
#include "common/error.h"
#include "records/changehistory.h"
#include "records/datastore.h"
#include "records/recordediting.h"
#include "db/sqlexec.h"
#include "records/useraccounts.h"
#include "caserecords.h"
#include "historyfixture.h"
#include "tempstore.h"

#include <QSqlQuery>
#include <QTest>
#include <functional>

using namespace Qt::StringLiterals;
using cbc::ChangeKind;
using cbc::Dataset;
using cbc::HistoryEntry;

namespace {

using historyfixture::Fixture;
using historyfixture::kToday;

using Change = std::function<void(Fixture &)>;

// One history entry that a change must produce: the table and field it names, its kind, and the
// old and new texts as shown; a null QString means no text.
struct Expected
{
    QString table;
    QString field;
    ChangeKind change;
    QString oldText;
    QString newText;
};

} // namespace

// Lets a std::function change and an Expected value be carried as QTest data columns.
Q_DECLARE_METATYPE(Change)
Q_DECLARE_METATYPE(Expected)

class TestChangeHistory : public QObject
{
    Q_OBJECT

private slots:
    void eachChangeWritesItsHistory_data()
    {
        QTest::addColumn<Change>("change");
        QTest::addColumn<Expected>("expected"); // one of the rows written
        // stateAfter is run through Fixture::scalar and must yield valueAfter, proving that the
        // edit itself was stored and not only its history.
        QTest::addColumn<QString>("stateAfter"); // a statement whose value shows the change was stored
        QTest::addColumn<QString>("valueAfter");

        QTest::newRow("corrected result value")
            << Change([](Fixture &f) { f.correctItem(u"WBC"_s, u"jiegou"_s, u"8.1"_s); })
            << Expected{u"bl_suju"_s, u"jiegou"_s, ChangeKind::Update, u"12.5"_s, u"8.1"_s}
            << u"SELECT jiegou FROM bl_suju WHERE name = 'WBC'"_s << u"8.1"_s;
        QTest::newRow("corrected item name")
            << Change([](Fixture &f) { f.correctItem(u"RBC"_s, u"name1"_s, u"红细胞计数"_s); })
            << Expected{u"bl_suju"_s, u"name1"_s, ChangeKind::Update, u"红细胞"_s, u"红细胞计数"_s}
            << u"SELECT name1 FROM bl_suju WHERE name = 'RBC'"_s << u"红细胞计数"_s;
        QTest::newRow("saved case record")
            << Change([](Fixture &f) {
                   f.t.store->caseRecords().setValue(u"keshi"_s, u"内科"_s);
                   f.editing.save(kToday);
               })
            << Expected{u"x"_s, u"keshi"_s, ChangeKind::Update, QString(), u"内科"_s}
            << u"SELECT keshi FROM x"_s << u"内科"_s;
        QTest::newRow("examination date picker")
            << Change([](Fixture &f) { f.editing.changeDate(QDate(2026, 12, 1)); })
            << Expected{u"x"_s, u"date"_s, ChangeKind::Update, u"2026-12-13"_s, u"2026-12-01"_s}
            << u"SELECT count(*) FROM x WHERE \"date\" = '2026-12-01'"_s << u"1"_s;
        QTest::newRow("new case record")
            << Change([](Fixture &f) { f.editing.newCaseRecord(kToday); })
            << Expected{u"x"_s, u"date"_s, ChangeKind::Insert, QString(), u"2026-12-13"_s}
            << u"SELECT count(*) FROM x"_s << u"2"_s;
        QTest::newRow("deleted case record")
            << Change([](Fixture &f) { f.editing.deleteCaseRecord(); })
            << Expected{u"x"_s, u"name"_s, ChangeKind::Delete, u"王小明"_s, QString()}
            << u"SELECT count(*) FROM x"_s << u"0"_s;
        // Both deleteResultSet rows check the same call. Its items get Delete entries (here the
        // flag field, old text ↑), every bl_suju row is removed, and the result set's own shuju
        // row gets its entry too.
        QTest::newRow("deleted result set: its items")
            << Change([](Fixture &f) { f.editing.deleteResultSet(); })
            << Expected{u"bl_suju"_s, u"fx"_s, ChangeKind::Delete, u"↑"_s, QString()}
            << u"SELECT count(*) FROM bl_suju"_s << u"0"_s;
        QTest::newRow("deleted result set: its row")
            << Change([](Fixture &f) { f.editing.deleteResultSet(); })
            << Expected{u"shuju"_s, u"WBC"_s, ChangeKind::Delete, u"wbc"_s, QString()}
            << u"SELECT count(*) FROM shuju"_s << u"0"_s;
        QTest::newRow("settings row")
            << Change([](Fixture &f) {
                   f.t.store->settings().setValue(u"hospital"_s, u"第一医院"_s);
                   f.t.store->settings().post();
               })
            << Expected{u"reportname"_s, u"hospital"_s, ChangeKind::Update, u"医院名称"_s, u"第一医院"_s}
            << u"SELECT hospital FROM reportname"_s << u"第一医院"_s;
        // The logo is stored as six bytes, while its history holds a size text instead of the
        // bytes.
        QTest::newRow("logo: its size, not its bytes")
            << Change([](Fixture &f) {
                   f.t.store->settings().setValue(u"icon"_s, QByteArray("\x89PNG\r\n", 6));
                   f.t.store->settings().post();
               })
            << Expected{u"reportname"_s, u"icon"_s, ChangeKind::Update, QString(), u"（6 字节的数据）"_s}
            << u"SELECT count(*) FROM reportname WHERE icon IS NOT NULL"_s << u"1"_s;
        // The password field is logged as an Insert with a fixed placeholder as its new text,
        // never the password.
        QTest::newRow("new user: the password only as set")
            << Change([](Fixture &f) { cbc::UserAccounts(*f.t.store).addUser(u"王护士"_s, u"secret-pw"_s); })
            << Expected{u"mima"_s, u"密码"_s, ChangeKind::Insert, QString(), u"（不显示）"_s}
            << u"SELECT count(*) FROM mima"_s << u"1"_s;
        QTest::newRow("reference range")
            << Change([](Fixture &f) {
                   Dataset &ranges = f.t.store->ranges();
                   // first() lands on the WBC range row, whose max goes from 10.0 to 11.0 as
                   // stateAfter confirms.
                   ranges.first();
                   ranges.setValue(u"max"_s, u"11.0"_s);
                   ranges.post();
               })
            << Expected{u"mb"_s, u"max"_s, ChangeKind::Update, u"10.0"_s, u"11.0"_s}
            << u"SELECT \"max\" FROM mb WHERE bioati = 'WBC'"_s << u"11.0"_s;
    }
    void eachChangeWritesItsHistory()
    {
        QFETCH(Change, change);
        QFETCH(Expected, expected);
        QFETCH(QString, stateAfter);
        QFETCH(QString, valueAfter);
        Fixture f;
        const int before = f.historyRows();
        change(f);
        QCOMPARE(f.scalar(stateAfter), valueAfter);
        // The row_key of the newest history row for this table and field picks the row. ofRow then
        // returns all of that row's entries, and the expected field is searched among them.
        const QList<HistoryEntry> written = f.t.store->history().ofRow(
            expected.table, f.scalar(u"SELECT row_key FROM cbcdesk_history WHERE table_name = '%1' AND field = '%2' "
                                     "ORDER BY id DESC LIMIT 1"_s.arg(expected.table, expected.field)));
        const auto found = std::find_if(written.begin(), written.end(),
                                        [&](const HistoryEntry &e) { return e.field == expected.field; });
        QVERIFY2(found != written.end(), qPrintable(expected.field));
        QCOMPARE(int(found->change), int(expected.change));
        QCOMPARE(found->oldText, expected.oldText);
        QCOMPARE(found->newText, expected.newText);
        // Every data row expects 李医生, the user the Fixture works as.
        QCOMPARE(found->user, u"李医生"_s);
        // The time text is parsed as yyyy-MM-dd HH:mm:ss, and only its date is compared with
        // today.
        QCOMPARE(QDateTime::fromString(found->time, u"yyyy-MM-dd HH:mm:ss"_s).date(), QDate::currentDate());
        QVERIFY(f.historyRows() > before);
        // No old or new text may begin with the argon2 hash prefix, so no stored password hash
        // reaches history.
        QCOMPARE(f.scalar(u"SELECT count(*) FROM cbcdesk_history WHERE old_text LIKE '$argon2%' OR new_text LIKE "
                          "'$argon2%'"_s),
                 u"0"_s);

        // A history that cannot be written fails the change, and the change is not stored.
        Fixture refused;
        const QString stateBefore = refused.scalar(stateAfter);
        // With the table renamed, every history insert fails while the edited tables stay intact.
        cbc::execSql(refused.t.store->database(), u"ALTER TABLE cbcdesk_history RENAME TO history_elsewhere"_s);
        QVERIFY_THROWS_EXCEPTION(cbc::Error, change(refused));
        // The edit was rolled back together with its failed history, so the state reads as it did
        // before.
        QCOMPARE(refused.scalar(stateAfter), stateBefore);
    }

    void aFailedChangeLeavesNoHistory_data()
    {
        // refusedStatement and table tell Fixture::refuse which statement kind on which table must
        // fail.
        QTest::addColumn<QString>("refusedStatement");
        QTest::addColumn<QString>("table");
        QTest::addColumn<Change>("change");
        QTest::newRow("correction refused")
            << u"UPDATE"_s << u"bl_suju"_s
            << Change([](Fixture &f) { f.correctItem(u"WBC"_s, u"jiegou"_s, u"8.1"_s); });
        QTest::newRow("case record refused")
            << u"UPDATE"_s << u"x"_s << Change([](Fixture &f) {
                   f.t.store->caseRecords().setValue(u"keshi"_s, u"内科"_s);
                   f.editing.save(kToday);
               });
        // The items and their history are written before the result set's own row is refused.
        QTest::newRow("result set's row refused after its items")
            << u"DELETE"_s << u"shuju"_s << Change([](Fixture &f) { f.editing.deleteResultSet(); });
    }
    void aFailedChangeLeavesNoHistory()
    {
        QFETCH(QString, refusedStatement);
        QFETCH(QString, table);
        QFETCH(Change, change);
        Fixture f;
        f.refuse(refusedStatement, table);
        // After the throw, the fixture must show no history, the analyzer's 12.5 for WBC and all
        // 20 items, so nothing of the change is left.
        QVERIFY_THROWS_EXCEPTION(cbc::Error, change(f));
        QCOMPARE(f.historyRows(), 0);
        QCOMPARE(f.storedValue(u"WBC"_s), u"12.5"_s);
        // In the result-set case this proves that the 20 item deletions, already made when the
        // shuju delete failed, were undone as well.
        QCOMPARE(f.scalar(u"SELECT count(*) FROM bl_suju"_s), u"20"_s);
    }

    void correctedValueKeepsTheAnalyzersOriginal()
    {
        Fixture f;
        f.correctItem(u"WBC"_s, u"jiegou"_s, u"8.1"_s);
        // The result set is clicked between the two WBC corrections; the second correction's old
        // text is still 8.1.
        f.editing.resultSetClicked();
        f.correctItem(u"WBC"_s, u"jiegou"_s, u"8.4"_s);
        f.correctItem(u"HGB"_s, u"name1"_s, u"血红蛋白浓度"_s);
        const QString wbc = f.itemKey(u"WBC"_s);
        const QString hgb = f.itemKey(u"HGB"_s);
        const QString rbc = f.itemKey(u"RBC"_s);

        // Originals are keyed by item key, then field. WBC keeps the analyzer's 12.5 rather than
        // the intermediate 8.1, and RBC, never corrected, has no entry.
        const auto originals = f.t.store->history().originalValuesOfItems({wbc, hgb, rbc});
        QCOMPARE(originals.value(wbc).value(u"jiegou"_s), u"12.5"_s);
        QCOMPARE(originals.value(hgb).value(u"name1"_s), u"血红蛋白"_s);
        QVERIFY(!originals.contains(rbc));
        QCOMPARE(f.storedValue(u"WBC"_s), u"8.4"_s);

        // The values, and the flag judged again once, when 8.1 came back inside the range.
        QList<HistoryEntry> values;
        QList<HistoryEntry> flags;
        for (const HistoryEntry &entry : f.t.store->history().ofRow(u"bl_suju"_s, wbc))
            (entry.field == u"fx"_s ? flags : values) << entry;
        QCOMPARE(values.size(), 2);
        QCOMPARE(values[1].oldText, u"8.1"_s);
        QCOMPARE(values[1].newText, u"8.4"_s);
        // The flag changes once, from ↑ to empty, at the 8.1 correction. Moving on to 8.4 leaves
        // it as it is.
        QCOMPARE(flags.size(), 1);
        QCOMPARE(flags[0].oldText, u"↑"_s);
        QCOMPARE(flags[0].newText, QString());
    }

    void loginNamesTheUser()
    {
        TempStore t;
        cbc::UserAccounts accounts(*t.store);
        // Before any login the store works as the system account user, so adding a user is
        // attributed to it.
        QCOMPARE(t.store->currentUser(), cbc::ChangeHistory::systemAccountUser());
        accounts.addUser(u"张医生"_s, u"pw-12345"_s);
        // The mima row with key 1 belongs to the new user, and its history names the system
        // account.
        QCOMPARE(t.store->history().ofRow(u"mima"_s, u"1"_s).first().user, cbc::ChangeHistory::systemAccountUser());
        QVERIFY(!accounts.checkLogin(u"张医生"_s, u"wrong"_s));
        QCOMPARE(t.store->currentUser(), cbc::ChangeHistory::systemAccountUser());
        QVERIFY(accounts.checkLogin(u"张医生"_s, u"pw-12345"_s));
        QCOMPARE(t.store->currentUser(), u"张医生"_s);
    }

    void historySurvivesTheDeletionOfItsRecord()
    {
        Fixture f;
        f.correctItem(u"WBC"_s, u"jiegou"_s, u"8.1"_s);
        const QString wbc = f.itemKey(u"WBC"_s);
        f.editing.deleteResultSet();
        f.editing.deleteCaseRecord();
        // No case row remains after both deletions, yet its history is still reached through
        // recordNo.
        QCOMPARE(f.scalar(u"SELECT count(*) FROM x"_s), u"0"_s);

        const QList<HistoryEntry> history = f.t.store->history().ofCaseRecord(f.recordNo);
        // Counts distinct row keys per table and change kind, so several field entries of one row
        // count once.
        auto rowsOf = [&](const QString &table, ChangeKind change) {
            QSet<QString> keys;
            for (const HistoryEntry &e : history)
                if (e.table == table && e.change == change)
                    keys.insert(e.rowKey);
            return keys.size();
        };
        QCOMPARE(rowsOf(u"bl_suju"_s, ChangeKind::Update), 1);
        // All 20 items of the deleted result set have Delete entries, and one of them, WBC, also
        // has its correction.
        QCOMPARE(rowsOf(u"bl_suju"_s, ChangeKind::Delete), 20);
        QCOMPARE(rowsOf(u"shuju"_s, ChangeKind::Delete), 1);
        QCOMPARE(rowsOf(u"x"_s, ChangeKind::Delete), 1);
        // ofCaseRecord returns entries oldest first, so the correction leads and the case row's
        // deletion comes last.
        QCOMPARE(history.first().rowKey, wbc); // oldest first: the correction
        QCOMPARE(history.first().oldText, u"12.5"_s);
        QCOMPARE(history.last().table, u"x"_s);
        QVERIFY(f.t.store->history().ofCaseRecord(u"999"_s).isEmpty());
    }

    // Result sets and items of another case record stay out of a record's history, and its own stay in.
    void aRecordsHistoryHoldsItsOwnRowsOnly()
    {
        Fixture f;
        f.correctItem(u"WBC"_s, u"jiegou"_s, u"8.1"_s);
        const QString otherNo = caserecords::add(f.t.store->database(), u"李四"_s, kToday);
        const QString otherSet = caserecords::addResultSet(f.t.store->database(), otherNo, u"0002"_s);
        const cbc::ChangeHistory &history = f.t.store->history();
        // Deletion entries are written for the other record's items and its result-set row, giving
        // it a history of its own to keep apart.
        history.recordDeletionOfRowsWhere(u"bl_suju"_s, u"ID"_s, u"hao"_s, otherSet);
        history.recordDeletionOfRowsWhere(u"shuju"_s, u"id"_s, u"hao"_s, otherNo);

        auto tablesIn = [](const QList<HistoryEntry> &entries) {
            QMap<QString, QSet<QString>> keys;
            for (const HistoryEntry &e : entries)
                keys[e.table].insert(e.rowKey);
            return keys;
        };
        const auto own = tablesIn(history.ofCaseRecord(f.recordNo));
        // The first record's history holds only its WBC correction; none of the other record's
        // rows reach it.
        QCOMPARE(own.keys(), QStringList({u"bl_suju"_s}));
        QCOMPARE(own.value(u"bl_suju"_s), QSet<QString>({f.itemKey(u"WBC"_s)}));
        const auto other = tablesIn(history.ofCaseRecord(otherNo));
        QCOMPARE(other.value(u"shuju"_s), QSet<QString>({otherSet}));
        // The other record lists its own 20 items and not the first record's WBC item.
        QCOMPARE(other.value(u"bl_suju"_s).size(), 20);
        QVERIFY(!other.value(u"bl_suju"_s).contains(f.itemKey(u"WBC"_s)));
    }

    void olderDatabaseGainsTheHistoryTable()
    {
        TempStore t;
        cbc::execSql(t.store->database(), u"DROP TABLE cbcdesk_history"_s);
        // A version-1 schema without the history table stands for an older database. Reopening the
        // store must create the table again.
        cbc::execSql(t.store->database(), u"UPDATE cbcdesk_schema SET version = 1"_s);
        t.store.reset();
        t.store = std::make_unique<cbc::DataStore>(t.connection());
        QVERIFY(t.store->database().tables().contains(u"cbcdesk_history"_s));
        signInAs(*t.store, u"管理"_s);
        Dataset &settings = t.store->settings();
        settings.setValue(u"coma1"_s, u"COM3"_s);
        settings.post();
        // The settings row with key 1 gets exactly one entry for the coma1 change.
        QCOMPARE(t.store->history().ofRow(u"reportname"_s, u"1"_s).size(), 1);
    }

    void innerTransactionLeftUncommittedUndoesTheOuter()
    {
        TempStore t;
        QSqlDatabase db = t.store->database();
        {
            cbc::Transaction outer(db);
            cbc::execSql(db, u"UPDATE reportname SET hospital = 'changed'"_s);
            {
                // The inner transaction ends without a commit, and that fails the whole outer
                // transaction.
                cbc::Transaction inner(db);
            }
            // Committing the outer one then throws and rolls back its UPDATE, so the hospital name
            // stays 医院名称.
            QVERIFY_THROWS_EXCEPTION(cbc::Error, outer.commit());
        }
        QSqlQuery query = cbc::execSql(db, u"SELECT hospital FROM reportname"_s);
        query.next();
        QCOMPARE(query.value(0).toString(), u"医院名称"_s);
        cbc::Transaction next(db); // nothing is left open
        next.commit();
    }
};

QTEST_MAIN(TestChangeHistory)
#include "test_changehistory.moc"
