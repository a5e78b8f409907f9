/*
 * Maps each role to and from its stored text, decides which role may take which action, and turns
 * a refusal from mayDo into an AccessDenied whose text names both the role and the action.
 */
#include "records/roles.h"

using namespace Qt::StringLiterals;

namespace cbc {

Role roleFromText(const QString &stored)
{
    // Compared after trimming and against roleText itself, so the stored texts and the reading of
    // them cannot drift apart.
    const QString text = stored.trimmed();
    if (text == roleText(Role::Administrator))
        return Role::Administrator;
    if (text == roleText(Role::Reviewer))
        return Role::Reviewer;
    return Role::Technician;
}

QString roleText(Role role)
{
    switch (role) {
    case Role::Administrator:
        return u"管理员"_s;
    case Role::Reviewer:
        return u"审核"_s;
    case Role::Technician:
        // Technician shares the final return with any value outside the enum.
        break;
    }
    return u"检验"_s;
}

bool mayDo(Role role, Action action)
{
    // A reviewer may do everything a technician may plus review and quality control; the remaining
    // actions are the administrator's alone; an unlisted value gets false.
    switch (action) {
    case Action::EditRecords:
    case Action::ChangeOwnPassword:
        return true;
    case Action::ReviewResults:
    case Action::ManageQualityControl:
        return role == Role::Reviewer || role == Role::Administrator;
    case Action::ManageUsers:
    case Action::TakeTargetsFromRuns:
    case Action::ChangeSettings:
    case Action::ChangeRanges:
    case Action::ChangeDeltaLimits:
        return role == Role::Administrator;
    }
    return false;
}

namespace {

QString actionText(Action action)
{
    switch (action) {
    case Action::EditRecords:
        return u"修改病历和结果"_s;
    case Action::ReviewResults:
        return u"审核结果"_s;
    case Action::ManageUsers:
        return u"管理用户"_s;
    case Action::ChangeSettings:
        return u"修改设置"_s;
    case Action::ChangeRanges:
        return u"修改参考范围"_s;
    case Action::ChangeDeltaLimits:
        return u"修改差值检查表"_s;
    case Action::ManageQualityControl:
        return u"管理质控品和记录纠正措施"_s;
    case Action::TakeTargetsFromRuns:
        return u"由质控结果定靶"_s;
    case Action::ChangeOwnPassword:
        break;
    }
    return u"修改密码"_s;
}

} // namespace

void requireRight(Role role, Action action)
{
    // A technician asking to review gets 权限不足：检验不能审核结果.
    if (!mayDo(role, action))
        throw AccessDenied(u"权限不足：%1不能%2"_s.arg(roleText(role), actionText(action)));
}

} // namespace cbc
