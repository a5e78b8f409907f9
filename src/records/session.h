#pragma once

#include "records/loginthrottle.h"
#include "records/roles.h"

#include <QString>
#include <QtGlobal>
#include <optional>

namespace cbc {

class ChangeHistory;

// The user signed in at this workstation, as the users table held them at sign-in.
struct SignedInUser
{
    qint64 key = 0;
    QString name;
    Role role = Role::Technician;
};

// Who works at the workstation now, and what that allows. The data store's writes ask it before
// they change a row; the change history names the user. Before any sign-in (start-up, the
// command-line verbs) the workstation has a technician's rights: case records and imports only.
class Session
{
public:
    explicit Session(ChangeHistory &history);

    const std::optional<SignedInUser> &user() const { return m_user; }
    bool isSignedIn() const { return m_user.has_value(); }
    Role role() const { return m_user ? m_user->role : Role::Technician; }
    bool may(Action action) const { return mayDo(role(), action); }

    // Names the user in the history from now on, and records the sign-in.
    void signIn(const SignedInUser &user);
    // Records the sign-out; the history names the operating-system account again.
    void signOut();

    // Throws AccessDenied, after recording the refusal in the history, unless the role may do the
    // action. table and rowKey name what the refused change would have touched.
    void require(Action action, const QString &table = {}, const QString &rowKey = {}) const;
    // Records a refusal that is not a missing right (a wrong password, the last administrator).
    void recordRefusal(const QString &table, const QString &rowKey, const QString &text) const;

    LoginThrottle &loginThrottle() { return m_throttle; }
    void setLoginThrottle(LoginThrottle throttle) { m_throttle = std::move(throttle); }

private:
    ChangeHistory &m_history;
    std::optional<SignedInUser> m_user;
    LoginThrottle m_throttle;
};

} // namespace cbc
