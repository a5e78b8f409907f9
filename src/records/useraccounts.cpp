/*
 * Hashes passwords with libsodium's argon2id and runs the login, sign-out, add-user and
 * own-password steps over the users dataset and UserRepository. checkLogin asks the session's
 * LoginThrottle before touching the database, reopens the shared users dataset by name, and
 * afterwards leaves it on the statement the rest of the window relies on. A stored value without
 * the hash prefix is compared as plain text and replaced by a hash at its next successful login.
 */
#include "records/useraccounts.h"

#include "common/error.h"
#include "db/schema.h"
#include "db/tables.h"
#include "records/datastore.h"
#include "records/users.h"

#include <sodium.h>

using namespace Qt::StringLiterals;

namespace cbc {

namespace {

// isHash tells hashes from plain-text values by this prefix, which crypto_pwhash_str writes for
// argon2id.
const char *const kHashPrefix = "$argon2id$";

namespace User = tables::User;

// The users dataset's statement: every user, or with byName those of the name bound to :name in
// the order they were added.
QString usersStatement(bool byName)
{
    QString statement = u"select * from %1"_s.arg(Schema::quote(User::table));
    if (byName)
        statement += u" where %1 = :name order by %2"_s.arg(Schema::quote(User::name), Schema::quote(User::key));
    return statement;
}

void ensureSodium()
{
    // sodium_init may be called repeatedly and returns a negative value only on failure, so
    // calling it before each use is harmless.
    if (sodium_init() < 0)
        throw Error(u"密码库初始化失败"_s);
}

} // namespace

namespace passwords {

QString hash(const QString &password)
{
    ensureSodium();
    // Trimmed as in requireAcceptable, so the password hashed is the one whose length was checked.
    const QByteArray utf8 = password.trimmed().toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, utf8.constData(), quint64(utf8.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0)
        throw Error(u"内存不足，无法计算密码摘要"_s);
    // The output is a NUL-terminated ASCII string, so Latin-1 keeps it unchanged.
    return QString::fromLatin1(out);
}

void requireAcceptable(const QString &password)
{
    const qsizetype length = password.trimmed().size();
    if (length < kMinimumLength)
        throw Error(u"密码至少要 %1 个字符（现在是 %2 个）"_s.arg(kMinimumLength).arg(length));
}

QString hashNew(const QString &password)
{
    requireAcceptable(password);
    return hash(password);
}

bool isHash(const QString &stored)
{
    return stored.trimmed().startsWith(QLatin1StringView(kHashPrefix));
}

bool matches(const QString &stored, const QString &typed)
{
    const QString trimmed = stored.trimmed();
    // A stored value without the prefix is compared as plain text, so an empty stored value
    // matches only an empty typed password.
    if (!isHash(trimmed))
        return trimmed == typed;
    ensureSodium();
    const QByteArray hashText = trimmed.toLatin1();
    const QByteArray utf8 = typed.toUtf8();
    return crypto_pwhash_str_verify(hashText.constData(), utf8.constData(), quint64(utf8.size())) == 0;
}

} // namespace passwords

UserAccounts::UserAccounts(DataStore &store)
    : m_store(store)
{
}

QStringList UserAccounts::names()
{
    Dataset &users = m_store.users();
    users.setStatement(usersStatement(false));
    users.open();
    QStringList result;
    for (users.first(); !users.atEnd(); users.next())
        result << users.text(User::name);
    return result;
}

bool UserAccounts::checkLogin(const QString &name, const QString &password)
{
    Session &session = m_store.session();
    LoginThrottle &throttle = session.loginThrottle();
    if (const int wait = throttle.secondsToWait(name); wait > 0) {
        const QString text = u"密码错误次数过多，请等 %1 秒后再试"_s.arg(wait);
        session.recordRefusal(User::table, QString(), u"%1：%2"_s.arg(name, text));
        throw LoginWait(text);
    }
    Dataset &users = m_store.users();
    users.setStatement(usersStatement(true));
    users.setParameter(u"name"_s, name);
    users.open();
    // Only the first row of the name, the one with the lowest key, is checked; an empty name is
    // refused before the throttle is asked to record it.
    const bool accepted = !name.isEmpty() && !users.isEmpty() && passwords::matches(users.text(User::password), password);
    if (!accepted) {
        // The dataset goes back to every user before any return or throw below, so a refusal never
        // leaves it filtered by the typed name.
        users.setStatement(usersStatement(false));
        users.open();
        if (name.isEmpty())
            return false;
        const int wait = throttle.recordFailure(name);
        session.recordRefusal(User::table, QString(), u"%1：登录密码错误"_s.arg(name));
        if (wait > 0)
            throw LoginWait(u"密码错误！已连续 %1 次输错，请等 %2 秒后再试"_s.arg(LoginThrottle::kFailuresBeforeWait).arg(wait));
        return false;
    }
    throttle.recordSuccess(name);
    const SignedInUser user{users.value(User::key).toLongLong(), users.text(User::name), roleFromText(users.text(User::rights))};
    // From here on every change names this user.
    session.signIn(user);
    // The hash is written straight to the table through UserRepository, so the dataset is reopened
    // to show the stored row.
    if (!passwords::isHash(users.text(User::password))) {
        // The user's own row, whatever their role: not a change of the users dataset.
        UserRepository(m_store.db()).storePasswordHash(user.key, passwords::hash(password), m_store.history());
        users.open();
    }
    if (user.role == Role::Administrator) {
        users.setStatement(usersStatement(false));
        users.open();
    }
    return true;
}

void UserAccounts::signOut()
{
    m_store.session().signOut();
    Dataset &users = m_store.users();
    users.setStatement(usersStatement(false));
    users.open();
}

void UserAccounts::addUser(const QString &name, const QString &password, const QString &rights)
{
    if (name.trimmed().isEmpty())
        throw Error(u"用户名不能为空"_s);
    const QString hash = passwords::hashNew(password);
    // Through the users dataset, so that the checks of a user row apply here too.
    Dataset &users = m_store.users();
    // If post throws, cancel takes the dataset out of insert state and the exception is passed on
    // to the caller.
    users.open();
    users.insert();
    users.setValue(User::name, name);
    users.setValue(User::password, hash);
    users.setValue(User::rights, rights);
    try {
        users.post();
    } catch (...) {
        users.cancel();
        throw;
    }
}

void UserAccounts::changeOwnPassword(const QString &oldPassword, const QString &newPassword)
{
    const Session &session = m_store.session();
    if (!session.user())
        throw AccessDenied(u"请先登录，再修改密码"_s);
    const QString key = QString::number(session.user()->key);
    UserRepository stored(m_store.db());
    const std::optional<StoredUser> user = stored.read(session.user()->key);
    if (!user)
        throw Error(u"没有找到用户“%1”"_s.arg(session.user()->name));
    // The old password is checked against the database row, not the session, so the hash stored
    // now is what counts.
    if (!passwords::matches(user->passwordHash, oldPassword)) {
        session.recordRefusal(User::table, key, u"修改密码：原密码错误"_s);
        throw AccessDenied(u"原密码错误，密码没有修改"_s);
    }
    stored.storePasswordHash(user->key, passwords::hashNew(newPassword), m_store.history());
}

} // namespace cbc
