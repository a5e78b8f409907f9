#include "records/useraccounts.h"

#include "common/error.h"
#include "db/schema.h"
#include "db/tables.h"
#include "records/datastore.h"

#include <sodium.h>

using namespace Qt::StringLiterals;

namespace cbc {

namespace {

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
    if (sodium_init() < 0)
        throw Error(u"密码库初始化失败"_s);
}

} // namespace

namespace passwords {

QString hash(const QString &password)
{
    ensureSodium();
    const QByteArray utf8 = password.trimmed().toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, utf8.constData(), quint64(utf8.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0)
        throw Error(u"内存不足，无法计算密码摘要"_s);
    return QString::fromLatin1(out);
}

bool isHash(const QString &stored)
{
    return stored.trimmed().startsWith(QLatin1StringView(kHashPrefix));
}

bool matches(const QString &stored, const QString &typed)
{
    const QString trimmed = stored.trimmed();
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
    Dataset &users = m_store.users();
    users.setStatement(usersStatement(true));
    users.setParameter(u"name"_s, name);
    users.open();
    const bool accepted = !name.isEmpty() && !users.isEmpty() && passwords::matches(users.text(User::password), password);
    if (!accepted) {
        users.setStatement(usersStatement(false));
        users.open();
        return false;
    }
    // From here on every change names this user.
    m_store.setCurrentUser(users.text(User::name));
    if (!passwords::isHash(users.text(User::password))) {
        users.setValue(User::password, passwords::hash(password));
        users.post();
    }
    return true;
}

void UserAccounts::addUser(const QString &name, const QString &password, const QString &rights)
{
    if (name.trimmed().isEmpty())
        throw Error(u"用户名不能为空"_s);
    // Through the users dataset, so that the checks of a user row apply here too.
    Dataset &users = m_store.users();
    users.open();
    users.insert();
    users.setValue(User::name, name);
    users.setValue(User::password, passwords::hash(password));
    users.setValue(User::rights, rights);
    users.post();
}

} // namespace cbc
