#include "records/datastore.h"
#include "db/sqlexec.h"
#include "records/useraccounts.h"
#include "records/users.h"
#include "tempstore.h"

#include <QSqlQuery>
#include <QTest>

using namespace Qt::StringLiterals;

class TestUserAccounts : public QObject
{
    Q_OBJECT

    // Users as an installation may hold them: hashed ones, a plain-text one from an older program
    // with blanks around it, a name that occurs twice, a name with an apostrophe.
    // Each password is hashed once per run: a hash is slow on purpose, and every case starts afresh.
    static void addUsers(TempStore &t)
    {
        static const QList<std::pair<QString, QString>> hashedUsers = [] {
            QList<std::pair<QString, QString>> users;
            for (const auto &[name, password] : {std::pair{u"admin"_s, u"Secret-1"_s}, std::pair{u"dup"_s, u"first"_s},
                                                 std::pair{u"dup"_s, u"second"_s}, std::pair{u"O'Brien"_s, u"irish"_s}})
                users.append({name, cbc::passwords::hash(password)});
            users.append({u"legacy"_s, u"  pw  "_s});
            return users;
        }();
        for (const auto &[name, stored] : hashedUsers)
            cbc::execSql(t.store->database(), u"INSERT INTO mima (\"姓名\", \"密码\", \"权限\") VALUES (:name, :stored, '')"_s,
                         {{u":name"_s, name}, {u":stored"_s, stored}});
    }

private slots:
    void login_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("right pair") << u"admin"_s << u"Secret-1"_s << true;
        QTest::newRow("wrong password") << u"admin"_s << u"secret-1"_s << false;
        QTest::newRow("empty name") << QString() << u"Secret-1"_s << false;
        QTest::newRow("empty name, empty password") << QString() << QString() << false;
        QTest::newRow("unknown name, empty password") << u"nobody"_s << QString() << false;
        QTest::newRow("plain text, typed without blanks") << u"legacy"_s << u"pw"_s << true;
        QTest::newRow("plain text, typed with blanks") << u"legacy"_s << u"  pw  "_s << false;
        QTest::newRow("same name twice: first row") << u"dup"_s << u"first"_s << true;
        QTest::newRow("same name twice: second row") << u"dup"_s << u"second"_s << false;
        QTest::newRow("apostrophe in name") << u"O'Brien"_s << u"irish"_s << true;
        QTest::newRow("apostrophe, wrong password") << u"O'Brien"_s << u"x"_s << false;
        QTest::newRow("typed blanks are not trimmed") << u"admin"_s << u" Secret-1"_s << false;
    }
    void login()
    {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(bool, accepted);
        TempStore t;
        addUsers(t);
        cbc::UserAccounts accounts(*t.store);
        QCOMPARE(accounts.checkLogin(name, password), accepted);

        // Accepted: the users dataset stays on the rows of that name. Refused: it shows every user.
        cbc::Dataset &users = t.store->users();
        QVERIFY(users.isOpen());
        QStringList names;
        for (users.first(); !users.atEnd(); users.next())
            names << users.text(u"姓名"_s);
        if (accepted)
            QVERIFY(std::all_of(names.begin(), names.end(), [&](const QString &n) { return n == name; }));
        else
            QCOMPARE(names.size(), 5);
    }

    void plainTextPasswordIsHashedAtLogin()
    {
        TempStore t;
        addUsers(t);
        cbc::UserAccounts accounts(*t.store);
        QVERIFY(accounts.checkLogin(u"legacy"_s, u"pw"_s));
        QSqlQuery q(t.store->database());
        QVERIFY(q.exec(u"SELECT \"密码\" FROM mima WHERE \"姓名\" = 'legacy'"_s) && q.next());
        QVERIFY(q.value(0).toString().startsWith(u"$argon2id$"_s));
        QVERIFY(accounts.checkLogin(u"legacy"_s, u"pw"_s));
        QVERIFY(!accounts.checkLogin(u"legacy"_s, u"  pw  "_s));
    }

    void passwordsAreNeverStoredInTheClear()
    {
        TempStore t;
        cbc::UserAccounts(*t.store).addUser(u"u"_s, u"  spaced-pw  "_s);
        QSqlQuery q(t.store->database());
        QVERIFY(q.exec(u"SELECT \"密码\" FROM mima"_s) && q.next());
        QVERIFY(!q.value(0).toString().contains(u"spaced"_s));
        QVERIFY(cbc::UserAccounts(*t.store).checkLogin(u"u"_s, u"spaced-pw"_s));
    }

    void namesListEveryRowInOrder()
    {
        TempStore t;
        addUsers(t);
        QCOMPARE(cbc::UserAccounts(*t.store).names(),
                 QStringList({u"admin"_s, u"dup"_s, u"dup"_s, u"O'Brien"_s, u"legacy"_s}));
    }

    // What the checks on a user row ask: who else holds a name, as typed, on either engine.
    void repositoryCountsHoldersOfAName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("exceptFirstHolder");
        QTest::addColumn<int>("holders");
        QTest::newRow("one holder") << u"admin"_s << false << 1;
        QTest::newRow("one holder, that row left out") << u"admin"_s << true << 0;
        QTest::newRow("held twice") << u"dup"_s << false << 2;
        QTest::newRow("held twice, one row left out") << u"dup"_s << true << 1;
        QTest::newRow("apostrophe") << u"O'Brien"_s << false << 1;
        QTest::newRow("other case") << u"Admin"_s << false << 0;
        QTest::newRow("trailing blank") << u"admin "_s << false << 0;
        QTest::newRow("nobody") << u"nobody"_s << false << 0;
    }
    void repositoryCountsHoldersOfAName()
    {
        QFETCH(QString, name);
        QFETCH(bool, exceptFirstHolder);
        QFETCH(int, holders);
        TempStore t;
        addUsers(t);
        const cbc::UserRepository users(t.store->db());
        std::optional<qint64> except;
        if (exceptFirstHolder) {
            QSqlQuery q = cbc::execSql(t.store->database(), u"SELECT MIN(\"ID\") FROM mima WHERE \"姓名\" = :name"_s,
                                       {{u":name"_s, name}});
            QVERIFY(q.next());
            except = q.value(0).toLongLong();
            QCOMPARE(users.nameOf(*except).value_or(QString()), name);
        }
        QCOMPARE(users.countNamed(name, except), holders);
        QCOMPARE(users.count(), 5);
    }

    void repositoryHasNoNameForAKeyNotStored()
    {
        TempStore t;
        addUsers(t);
        QVERIFY(!cbc::UserRepository(t.store->db()).nameOf(999999).has_value());
    }
};

QTEST_GUILESS_MAIN(TestUserAccounts)
#include "test_useraccounts.moc"
