/*
 * Reads and updates the users table with SQL on the database handle, apart from the users dataset:
 * counts, lookups by key or name, and a password update that records its before and after rows.
 * Each query binds its values as parameters and quotes names through Schema::quote.
 */
#include "records/users.h"

#include "db/schema.h"
#include "db/sqlexec.h"
#include "db/tables.h"
#include "records/database.h"
#include "db/rowchanges.h"
#include "common/error.h"

#include <QSqlRecord>

using namespace Qt::StringLiterals;

namespace cbc {

namespace {

namespace User = tables::User;

QString quoted(const QString &name)
{
    return Schema::quote(name);
}

} // namespace

UserRepository::UserRepository(Database &db)
    : m_db(db)
{
}

int UserRepository::count() const
{
    QSqlQuery query = execSql(m_db.handle(), u"SELECT COUNT(*) FROM %1"_s.arg(quoted(User::table)));
    // COUNT returns one row; the 0 covers a query that returns none.
    return nextRow(query) ? query.value(0).toInt() : 0;
}

std::optional<QString> UserRepository::nameOf(qint64 key) const
{
    QSqlQuery query = execSql(m_db.handle(),
                              u"SELECT %1 FROM %2 WHERE %3 = :key"_s.arg(quoted(User::name), quoted(User::table), quoted(User::key)),
                              {{u":key"_s, key}});
    if (!nextRow(query))
        return std::nullopt;
    return query.value(0).toString();
}

// With exceptKey the row with that key is left out, so one row's name can be checked against all
// the others.
int UserRepository::countNamed(const QString &name, std::optional<qint64> exceptKey) const
{
    QString statement = u"SELECT COUNT(*) FROM %1 WHERE %2 = :name"_s.arg(quoted(User::table), quoted(User::name));
    SqlBindings bindings{{u":name"_s, name}};
    if (exceptKey) {
        statement += u" AND %1 <> :key"_s.arg(quoted(User::key));
        bindings.emplace_back(u":key"_s, *exceptKey);
    }
    QSqlQuery query = execSql(m_db.handle(), statement, bindings);
    return nextRow(query) ? query.value(0).toInt() : 0;
}

// Several rows may share a name; the one with the lowest key decides, which is the same row
// checkLogin compares against.
std::optional<Role> UserRepository::roleOf(const QString &name) const
{
    QSqlQuery query = execSql(m_db.handle(),
                              u"SELECT %1 FROM %2 WHERE %3 = :name ORDER BY %4"_s.arg(
                                  quoted(User::rights), quoted(User::table), quoted(User::name), quoted(User::key)),
                              {{u":name"_s, name}});
    if (!nextRow(query))
        return std::nullopt;
    return roleFromText(query.value(0).toString());
}

std::optional<StoredUser> UserRepository::read(qint64 key) const
{
    QSqlQuery query = execSql(m_db.handle(),
                              u"SELECT %1, %2, %3 FROM %4 WHERE %5 = :key"_s.arg(quoted(User::name), quoted(User::password),
                                                                                 quoted(User::rights), quoted(User::table),
                                                                                 quoted(User::key)),
                              {{u":key"_s, key}});
    if (!nextRow(query))
        return std::nullopt;
    // The values follow the order of the SELECT list.
    return StoredUser{key, query.value(0).toString(), query.value(1).toString(), query.value(2).toString()};
}

int UserRepository::countAdministrators() const
{
    // Blanks around the text do not change the role it names (see roleFromText).
    QSqlQuery query = execSql(m_db.handle(),
                              u"SELECT COUNT(*) FROM %1 WHERE TRIM(%2) = :role"_s.arg(quoted(User::table), quoted(User::rights)),
                              {{u":role"_s, roleText(Role::Administrator)}});
    return nextRow(query) ? query.value(0).toInt() : 0;
}

void UserRepository::storePasswordHash(qint64 key, const QString &hash, const RowChangeLog &history)
{
    QSqlDatabase db = m_db.handle();
    const QString selectRow = u"SELECT * FROM %1 WHERE %2 = :key"_s.arg(quoted(User::table), quoted(User::key));
    // Reads the whole row, or an empty record when the key is missing; it runs before and after
    // the update so the history gets both rows.
    const auto storedRow = [&] {
        QSqlQuery query = execSql(db, selectRow, {{u":key"_s, key}});
        return nextRow(query) ? query.record() : QSqlRecord();
    };
    Transaction transaction(db);
    const QSqlRecord before = storedRow();
    if (before.isEmpty())
        throw Error(u"没有找到这个用户（%1 = %2）"_s.arg(User::key).arg(key));
    execSql(db, u"UPDATE %1 SET %2 = :hash WHERE %3 = :key"_s.arg(quoted(User::table), quoted(User::password), quoted(User::key)),
            {{u":hash"_s, hash}, {u":key"_s, key}});
    history.recordUpdate(User::table, User::key, before, storedRow());
    // Commit is reached only when the row exists and both the update and the history record have
    // succeeded.
    transaction.commit();
}

} // namespace cbc
