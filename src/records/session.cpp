#include "records/session.h"

#include "db/tables.h"
#include "records/changehistory.h"

using namespace Qt::StringLiterals;

namespace cbc {

Session::Session(ChangeHistory &history)
    : m_history(history)
{
}

void Session::signIn(const SignedInUser &user)
{
    m_user = user;
    m_history.setUser(user.name);
    m_history.recordEvent(ChangeKind::SignIn, tables::User::table, QString::number(user.key), roleText(user.role));
}

void Session::signOut()
{
    if (!m_user)
        return;
    const QString key = QString::number(m_user->key);
    // Recorded first, so the row still names who signed out.
    m_history.recordEvent(ChangeKind::SignOut, tables::User::table, key, QString());
    m_user.reset();
    m_history.setUser(ChangeHistory::systemAccountUser());
}

void Session::require(Action action, const QString &table, const QString &rowKey) const
{
    try {
        requireRight(role(), action);
    } catch (const AccessDenied &refusal) {
        recordRefusal(table, rowKey, refusal.text());
        throw;
    }
}

void Session::recordRefusal(const QString &table, const QString &rowKey, const QString &text) const
{
    // The refusal stands even when the database cannot take its history row now.
    try {
        m_history.recordEvent(ChangeKind::Refused, table, rowKey, text);
    } catch (...) {
    }
}

} // namespace cbc
