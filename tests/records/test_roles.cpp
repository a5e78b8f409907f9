// Who may change what, asked where the change is made: the datasets and repositories refuse a role
// that may not, whatever window or command makes the change.
#include "db/tables.h"
#include "records/changehistory.h"
#include "records/datastore.h"
#include "records/settingsrow.h"
#include "records/useraccounts.h"
#include "records/users.h"
#include "tempstore.h"

#include <QSqlQuery>
#include <QTest>
#include <functional>

using namespace Qt::StringLiterals;
using cbc::Role;

namespace {

namespace User = cbc::tables::User;

// Every fixture user shares this password. At ten characters it passes the eight-character minimum
// that newPasswordsHaveEightCharactersAtLeast checks.
const QString kPassword = u"Password-1"_s;

// A database with one user of each role, made as a clinic makes them: the first user by init, the
// others by that administrator.
struct Fixture
{
    TempStore t;
    // Declared after t because it is built on the store.
    cbc::UserAccounts accounts{*t.store};

    Fixture()
    {
        // The first user is added with nobody signed in, the other two only after signing in as
        // that administrator. The final signOut makes each test start with nobody signed in.
        accounts.addUser(u"管理"_s, kPassword, u"管理员"_s);
        signIn(u"管理"_s);
        accounts.addUser(u"小王"_s, kPassword, u"检验"_s);
        accounts.addUser(u"李医生"_s, kPassword, u"审核"_s);
        accounts.signOut();
    }

    void signIn(const QString &name)
    {
        // checkLogin returns false on a wrong password; here that ends the whole run with qFatal
        // instead of failing a single test.
        if (!accounts.checkLogin(name, kPassword))
            qFatal("the fixture's user must sign in");
    }

    QString scalar(const QString &statement) const
    {
        QSqlQuery query = cbc::execSql(t.store->database(), statement);
        // Reads the first column of the first row; when there is no row it returns an empty
        // string.
        return query.next() ? query.value(0).toString() : QString();
    }
    qint64 keyOf(const QString &name) const
    {
        // The name is pasted into the SQL text, and only fixture names are passed. It returns the
        // user's ID as a number, or 0 when no user has that name.
        return scalar(u"SELECT \"ID\" FROM mima WHERE \"姓名\" = '%1'"_s.arg(name)).toLongLong();
    }
    // Counts the history rows of kind refused; each refused change below must add exactly one.
    int refusals() const { return scalar(u"SELECT COUNT(*) FROM cbcdesk_history WHERE change_kind = 'refused'"_s).toInt(); }

    // Moves the users dataset onto the row of that name, reopened on every user.
    cbc::Dataset &userRow(const QString &name)
    {
        cbc::Dataset &users = t.store->users();
        // Reopening with the full, ordered statement drops whatever the dataset showed before, so
        // the scan sees every user.
        users.setStatement(u"select * from mima order by \"ID\""_s);
        users.open();
        for (users.first(); !users.atEnd(); users.next())
            if (users.text(User::name) == name)
                return users;
        // Reached only when no row carries that name; qFatal ends the run.
        qFatal("no such user");
    }
};

using Change = std::function<void(Fixture &)>;

// What each change leaves stored, to tell a refused change from a stored one.
using Stored = std::function<QString(Fixture &)>;

} // namespace

// Registers both function types with the meta-type system so they can serve as test-data columns
// read by QFETCH.
Q_DECLARE_METATYPE(Change)
Q_DECLARE_METATYPE(Stored)

class TestRoles : public QObject
{
    Q_OBJECT

private slots:
    void rightsAreCheckedWhereTheChangeIsMade_data()
    {
        QTest::addColumn<QString>("signedIn"); // empty: nobody signed in, as the command-line verbs work
        QTest::addColumn<Change>("change");
        QTest::addColumn<Stored>("stored");
        QTest::addColumn<QString>("expected"); // what is stored after an allowed change
        QTest::addColumn<bool>("allowed");

        // Inserts one case record. The fixture has none, so an allowed insert brings the count to
        // 1.
        const Change caseRecord = [](Fixture &f) {
            cbc::Dataset &cases = f.t.store->caseRecords();
            cases.open();
            cases.insert();
            cases.setValue(cbc::tables::CaseRecord::name, u"张三"_s);
            cases.post();
        };
        const Stored caseRecordCount = [](Fixture &f) { return f.scalar(u"SELECT COUNT(*) FROM x"_s); };
        // Edits the hospital on the settings dataset's current row and posts it.
        const Change hospital = [](Fixture &f) {
            cbc::Dataset &settings = f.t.store->settings();
            settings.setValue(cbc::tables::Settings::hospital, u"第一医院"_s);
            settings.post();
        };
        const Stored storedHospital = [](Fixture &f) { return f.scalar(u"SELECT hospital FROM reportname"_s); };
        // Makes the same change through SettingsRepository, which is handed the session and
        // history. This path must likewise refuse the change and record one refusal.
        const Change hospitalByRepository = [](Fixture &f) {
            cbc::SettingsRepository repository(f.t.store->db());
            cbc::SettingsRow row = *repository.read();
            row.hospital = u"第一医院"_s;
            repository.write(row, f.t.store->session(), f.t.store->history());
        };
        // Sets the upper bound on the ranges dataset's first row to 99; storedBound reads max from
        // the row with the lowest ID.
        const Change bound = [](Fixture &f) {
            cbc::Dataset &ranges = f.t.store->ranges();
            ranges.first();
            ranges.setValue(cbc::tables::Range::upper, u"99"_s);
            ranges.post();
        };
        const Stored storedBound = [](Fixture &f) { return f.scalar(u"SELECT \"max\" FROM mb ORDER BY \"ID\""_s); };
        // Three users become four when this is allowed.
        const Change addUser = [](Fixture &f) { f.accounts.addUser(u"新人"_s, kPassword, u"检验"_s); };
        const Stored userCount = [](Fixture &f) { return f.scalar(u"SELECT COUNT(*) FROM mima"_s); };
        const Change renameColleague = [](Fixture &f) {
            cbc::Dataset &users = f.userRow(u"小王"_s);
            users.setValue(User::name, u"王小明"_s);
            users.post();
        };
        // Reads the name of the one user holding the technician's rights text, so a rename shows
        // up under the same filter.
        const Stored colleagueName = [](Fixture &f) { return f.scalar(u"SELECT \"姓名\" FROM mima WHERE \"权限\" = '检验'"_s); };
        const Change promoteSelf = [](Fixture &f) {
            // With nobody signed in there is no session user, so the technician's row is targeted
            // instead.
            const QString me = f.t.store->session().user() ? f.t.store->session().user()->name : u"小王"_s;
            cbc::Dataset &users = f.userRow(me);
            users.setValue(User::rights, u"管理员"_s);
            users.post();
        };
        // The fixture has one administrator. The count stays 1 whether the change is refused or is
        // made by that administrator, who already has the role; the refusal count tells these
        // cases apart.
        const Stored administrators = [](Fixture &f) {
            return f.scalar(u"SELECT COUNT(*) FROM mima WHERE \"权限\" = '管理员'"_s);
        };
        // Removes the technician's row; three users become two.
        const Change deleteColleague = [](Fixture &f) { f.userRow(u"小王"_s).remove(); };

        struct Case
        {
            const char *what;
            Change change;
            Stored stored;
            QString expected;
            // The roles whose signed-in user may make this change.
            QList<Role> allowedTo;
            // In the cases below, only the case record may be changed with nobody signed in.
            bool allowedWithoutSignIn;
        };
        const QList<Role> everyone{Role::Administrator, Role::Technician, Role::Reviewer};
        const QList<Case> cases{
            {"case record", caseRecord, caseRecordCount, u"1"_s, everyone, true},
            {"hospital", hospital, storedHospital, u"第一医院"_s, {Role::Administrator}, false},
            {"hospital through the repository", hospitalByRepository, storedHospital, u"第一医院"_s, {Role::Administrator}, false},
            {"reference bound", bound, storedBound, u"99"_s, {Role::Administrator}, false},
            {"add a user", addUser, userCount, u"4"_s, {Role::Administrator}, false},
            {"rename a colleague", renameColleague, colleagueName, u"王小明"_s, {Role::Administrator}, false},
            {"give oneself the administrator's role", promoteSelf, administrators, u"1"_s, {Role::Administrator}, false},
            {"delete a colleague", deleteColleague, userCount, u"2"_s, {Role::Administrator}, false},
        };
        const QList<std::pair<Role, QString>> users{
            {Role::Administrator, u"管理"_s}, {Role::Technician, u"小王"_s}, {Role::Reviewer, u"李医生"_s}};
        // Each case gives one row per role plus one with nobody signed in, so the 8 cases give 32
        // rows, each named after the case and the role's text.
        for (const Case &c : cases) {
            for (const auto &[role, name] : users)
                QTest::addRow("%s: %s", c.what, qPrintable(cbc::roleText(role)))
                    << name << c.change << c.stored << c.expected << c.allowedTo.contains(role);
            QTest::addRow("%s: nobody signed in", c.what)
                << QString() << c.change << c.stored << c.expected << c.allowedWithoutSignIn;
        }
    }
    void rightsAreCheckedWhereTheChangeIsMade()
    {
        QFETCH(QString, signedIn);
        QFETCH(Change, change);
        QFETCH(Stored, stored);
        QFETCH(QString, expected);
        QFETCH(bool, allowed);
        Fixture f;
        if (!signedIn.isEmpty())
            f.signIn(signedIn);
        // Snapshots taken before the change, to compare against after a refusal.
        const QString before = stored(f);
        const int refusalsBefore = f.refusals();
        if (allowed) {
            change(f);
            QCOMPARE(stored(f), expected);
            // An allowed change must record no refusal.
            QCOMPARE(f.refusals(), refusalsBefore);
            return;
        }
        try {
            change(f);
            // Reached only if change returned without throwing.
            QFAIL("the change must be refused");
        } catch (const cbc::AccessDenied &refusal) {
            // A refusal must be an AccessDenied whose text starts with this prefix; any other
            // exception escapes and fails the test.
            QVERIFY2(refusal.text().startsWith(u"权限不足"_s), qPrintable(refusal.text()));
        }
        // After a refusal nothing is stored, yet exactly one refusal line is added, so the refusal
        // is recorded even though the change is not.
        QCOMPARE(stored(f), before);
        QCOMPARE(f.refusals(), refusalsBefore + 1);
    }

    // Nobody can leave the workstation without an administrator, nor delete themselves.
    void theLastAdministratorIsKept_data()
    {
        QTest::addColumn<bool>("secondAdministrator");
        QTest::addColumn<bool>("removeRatherThanDemote");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("allowed");
        // Deleting oneself is refused even beside a second administrator, and the last
        // administrator can be neither deleted nor demoted. Deleting another administrator, or
        // demoting oneself beside one, is allowed.
        QTest::newRow("delete oneself") << true << true << u"管理"_s << false;
        QTest::newRow("delete the last administrator") << false << true << u"管理"_s << false;
        QTest::newRow("demote the last administrator") << false << false << u"管理"_s << false;
        QTest::newRow("delete another administrator") << true << true << u"小王"_s << true;
        QTest::newRow("demote oneself beside another") << true << false << u"管理"_s << true;
    }
    void theLastAdministratorIsKept()
    {
        QFETCH(bool, secondAdministrator);
        QFETCH(bool, removeRatherThanDemote);
        QFETCH(QString, target);
        QFETCH(bool, allowed);
        Fixture f;
        f.signIn(u"管理"_s);
        // The administrator signed in above promotes the technician to a second administrator.
        if (secondAdministrator) {
            cbc::Dataset &users = f.userRow(u"小王"_s);
            users.setValue(User::rights, u"管理员"_s);
            users.post();
        }
        const QString before = f.scalar(u"SELECT COUNT(*) FROM mima WHERE \"权限\" = '管理员'"_s);
        // Acts on the target's row: it either deletes the row, or gives it the technician's rights
        // and posts.
        const auto change = [&] {
            cbc::Dataset &users = f.userRow(target);
            if (removeRatherThanDemote) {
                users.remove();
            } else {
                users.setValue(User::rights, u"检验"_s);
                users.post();
            }
        };
        if (allowed) {
            change();
            // Both allowed rows start with two administrators and end with one: 2 − 1 = 1.
            QCOMPARE(f.scalar(u"SELECT COUNT(*) FROM mima WHERE \"权限\" = '管理员'"_s), u"1"_s);
        } else {
            QVERIFY_THROWS_EXCEPTION(cbc::AccessDenied, change());
            // A refused change leaves the administrator count as it was, 1 or 2.
            QCOMPARE(f.scalar(u"SELECT COUNT(*) FROM mima WHERE \"权限\" = '管理员'"_s), before);
        }
    }

    void ownPasswordNeedsTheOldOne_data()
    {
        QTest::addColumn<QString>("oldPassword");
        QTest::addColumn<QString>("newPassword");
        QTest::addColumn<bool>("changed");
        QTest::newRow("old one right") << kPassword << u"Another-2"_s << true;
        QTest::newRow("old one wrong") << u"Guess-123"_s << u"Another-2"_s << false;
        QTest::newRow("new one short") << kPassword << u"short"_s << false;
    }
    void ownPasswordNeedsTheOldOne()
    {
        QFETCH(QString, oldPassword);
        QFETCH(QString, newPassword);
        QFETCH(bool, changed);
        Fixture f;
        // Signs in as the technician, whose own password is the one being changed.
        f.signIn(u"小王"_s);
        if (changed)
            f.accounts.changeOwnPassword(oldPassword, newPassword);
        else
            QVERIFY_THROWS_EXCEPTION(cbc::Error, f.accounts.changeOwnPassword(oldPassword, newPassword));
        f.accounts.signOut();
        QCOMPARE(f.accounts.checkLogin(u"小王"_s, newPassword), changed);
        // After signing out, exactly one of the two passwords works: the new one after a change,
        // the old one otherwise.
        QCOMPARE(f.accounts.checkLogin(u"小王"_s, kPassword), !changed);
    }

    void newPasswordsHaveEightCharactersAtLeast_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("seven") << u"1234567"_s << false;
        // Eleven characters with the outer blanks but seven without. It is refused, so the blanks
        // do not count toward the minimum.
        QTest::newRow("seven and blanks") << u"  1234567  "_s << false;
        QTest::newRow("eight") << u"12345678"_s << true;
    }
    void newPasswordsHaveEightCharactersAtLeast()
    {
        QFETCH(QString, password);
        QFETCH(bool, accepted);
        Fixture f;
        f.signIn(u"管理"_s);
        if (accepted)
            f.accounts.addUser(u"新人"_s, password);
        else
            QVERIFY_THROWS_EXCEPTION(cbc::Error, f.accounts.addUser(u"新人"_s, password));
        QCOMPARE(cbc::UserRepository(f.t.store->db()).countNamed(u"新人"_s), accepted ? 1 : 0);
    }

    void aSignInCarriesTheRoleAndIsRecorded_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("role");
        QTest::newRow("管理员") << u"管理"_s << int(Role::Administrator);
        QTest::newRow("检验") << u"小王"_s << int(Role::Technician);
        QTest::newRow("审核") << u"李医生"_s << int(Role::Reviewer);
    }
    void aSignInCarriesTheRoleAndIsRecorded()
    {
        QFETCH(QString, name);
        QFETCH(int, role);
        Fixture f;
        f.signIn(name);
        // The session reports the role taken from the user's rights text, compared here as int.
        QCOMPARE(int(f.t.store->session().role()), role);
        QCOMPARE(f.t.store->currentUser(), name);
        f.accounts.signOut();
        QVERIFY(!f.t.store->session().isSignedIn());
        // The history entries of that user's row, keyed by its ID as text.
        const QList<cbc::HistoryEntry> events = f.t.store->history().ofRow(User::table, QString::number(f.keyOf(name)));
        QVERIFY(events.size() >= 2);
        // The last two entries are the sign-in and then the sign-out, and the sign-out carries the
        // user's name.
        QCOMPARE(events.at(events.size() - 2).change, cbc::ChangeKind::SignIn);
        QCOMPARE(events.last().change, cbc::ChangeKind::SignOut);
        QCOMPARE(events.last().user, name);
    }

    // Five wrong passwords in a row make that name wait 30 s; the clock is the test's.
    void wrongPasswordsMakeTheNameWait()
    {
        Fixture f;
        // The clock is a plain variable captured by reference, so adding to now moves the
        // throttle's time. The message drops from 30 s to 20 s after adding 10'000, so the clock
        // counts milliseconds.
        qint64 now = 1000;
        f.t.store->session().setLoginThrottle(cbc::LoginThrottle([&now] { return now; }));
        // One fewer than kFailuresBeforeWait wrong passwords return false without any wait.
        for (int attempt = 1; attempt < cbc::LoginThrottle::kFailuresBeforeWait; ++attempt)
            QVERIFY(!f.accounts.checkLogin(u"小王"_s, u"wrong-one"_s));
        try {
            f.accounts.checkLogin(u"小王"_s, u"wrong-one"_s);
            QFAIL("the fifth wrong password must say to wait");
        } catch (const cbc::LoginWait &wait) {
            QVERIFY2(wait.text().contains(u"30 秒"_s), qPrintable(wait.text()));
        }
        // 10'000 ms later, 30 − 10 = 20 s remain.
        now += 10'000;
        try {
            f.accounts.checkLogin(u"小王"_s, kPassword); // even the right one waits
            QFAIL("the name must still wait");
        } catch (const cbc::LoginWait &wait) {
            QVERIFY2(wait.text().contains(u"20 秒"_s), qPrintable(wait.text()));
        }
        // The refused attempt leaves nobody signed in.
        QVERIFY(!f.t.store->session().isSignedIn());
        QVERIFY(f.accounts.checkLogin(u"李医生"_s, kPassword)); // another name is not held up
        f.accounts.signOut();
        // Another 20'000 ms brings the total to 30 s, and the right password is let in.
        now += 20'000;
        QVERIFY(f.accounts.checkLogin(u"小王"_s, kPassword));
        f.accounts.signOut();
        // A right password starts the count afresh.
        for (int attempt = 1; attempt < cbc::LoginThrottle::kFailuresBeforeWait; ++attempt)
            QVERIFY(!f.accounts.checkLogin(u"小王"_s, u"wrong-one"_s));
        // After kFailuresBeforeWait − 1 new failures the right password still succeeds, so the
        // earlier failures no longer count.
        QVERIFY(f.accounts.checkLogin(u"小王"_s, kPassword));
    }

    // A database from before the roles gives its users the administrator's rights, unless one has them.
    void anUpgradedDatabaseKeepsAnAdministrator_data()
    {
        QTest::addColumn<QStringList>("rightsBefore");
        QTest::addColumn<QStringList>("rightsAfter");
        // A null rights text and an unknown one both become the administrator's rights. In the
        // second row the padded administrator text already counts as an administrator, so neither
        // row changes and the padding is kept.
        QTest::newRow("nobody an administrator") << QStringList{QString(), u"护士"_s} << QStringList{u"管理员"_s, u"管理员"_s};
        QTest::newRow("one already") << QStringList{u" 管理员 "_s, u"检验"_s} << QStringList{u" 管理员 "_s, u"检验"_s};
    }
    void anUpgradedDatabaseKeepsAnAdministrator()
    {
        QFETCH(QStringList, rightsBefore);
        QFETCH(QStringList, rightsAfter);
        TempStore t;
        // Users are inserted straight into mima with the rights under test, bypassing the accounts
        // code.
        for (const QString &rights : rightsBefore)
            cbc::execSql(t.store->database(), u"INSERT INTO mima (\"姓名\", \"密码\", \"权限\") VALUES ('u', 'p', :r)"_s,
                         {{u":r"_s, rights}});
        // Version 3: the schema before users had roles.
        cbc::execSql(t.store->database(), u"UPDATE cbcdesk_schema SET version = 3"_s);
        // The old store is dropped before a new DataStore opens the same connection. Opening a
        // database marked as version 3 is what brings its rights to the expected values.
        t.store.reset();
        t.store = std::make_unique<cbc::DataStore>(t.connection());
        QSqlQuery query = cbc::execSql(t.store->database(), u"SELECT \"权限\" FROM mima ORDER BY \"ID\""_s);
        QStringList after;
        while (query.next())
            after << query.value(0).toString();
        QCOMPARE(after, rightsAfter);
    }
};

// QTEST_MAIN supplies main() and runs every private slot of TestRoles.
QTEST_MAIN(TestRoles)
#include "test_roles.moc"
