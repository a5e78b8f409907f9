#include "records/users.h"

#include "db/schema.h"
#include "db/sqlexec.h"
#include "db/tables.h"
#include "records/database.h"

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

} // namespace cbc
