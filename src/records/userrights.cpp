/*
 * Decides whether a pending insert, update or delete of the users dataset may go ahead, reading
 * the stored row and the administrator count through UserRepository; refuse records every refusal
 * in the session before throwing.
 */
#include "records/userrights.h"

#include "db/tables.h"
#include "records/session.h"
#include "records/users.h"

using namespace Qt::StringLiterals;

namespace cbc {

namespace {

namespace User = tables::User;

[[noreturn]] void refuse(const Session &session, const QString &rowKey, const QString &text)
{
    session.recordRefusal(User::table, rowKey, text);
    throw AccessDenied(text);
}

} // namespace

void checkUserWrite(const Session &session, Database &db, const Dataset &users, Dataset::Write write)
{
    const UserRepository stored(db);
    if (write == Dataset::Write::Insert) {
        if (stored.count() > 0)
            session.require(Action::ManageUsers, User::table);
        return;
    }
    const QString rowKey = users.text(User::key);
    session.require(Action::ManageUsers, User::table, rowKey);
    const std::optional<StoredUser> before = stored.read(rowKey.toLongLong());
    if (!before)
        return; // deleted meanwhile: the write itself says so
    // With one administrator left the count is 1, so deleting that user or giving them another
    // role is refused; with two, either one may change.
    const bool lastAdministrator = before->role() == Role::Administrator && stored.countAdministrators() <= 1;
    if (write == Dataset::Write::Delete) {
        if (session.user() && session.user()->key == before->key)
            refuse(session, rowKey, u"不能删除自己的用户"_s);
        if (lastAdministrator)
            refuse(session, rowKey, u"不能删除最后一个管理员，否则再没有人能管理用户和设置"_s);
        return;
    }
    if (lastAdministrator && roleFromText(users.text(User::rights)) != Role::Administrator)
        refuse(session, rowKey, u"“%1”是最后一个管理员，不能改为其他权限"_s.arg(before->name));
}

} // namespace cbc
