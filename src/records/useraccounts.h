#pragma once

#include "common/error.h"

#include <QString>
#include <QStringList>

namespace cbc {

// A name that must wait before its next login (see LoginThrottle); the text says how long.
class LoginWait : public Error
{
public:
    using Error::Error;
};

class DataStore;

// Passwords are kept as argon2id hashes. A password is trimmed when it is set, so one typed with
// stray blanks around it is stored as the operator meant it.
namespace passwords {
constexpr int kMinimumLength = 8;
QString hash(const QString &password);
// Throws cbc::Error, saying why, unless the password (trimmed) may be set as a new or changed one.
void requireAcceptable(const QString &password);
// The hash of a new or changed password, once requireAcceptable allows it.
QString hashNew(const QString &password);
bool isHash(const QString &stored);
// A typed password against a stored value: a hash, or a plain text left by an older installation.
bool matches(const QString &stored, const QString &typed);
} // namespace passwords

// The user checks of the login window, on the users dataset.
class UserAccounts
{
public:
    explicit UserAccounts(DataStore &store);

    // Reopens the users dataset on every user and returns the names in the database's order.
    QStringList names();

    // True when the name is in a row and the typed password matches that first row's password; the
    // user is then signed in with the role of that row (see Session), and the users dataset stays on
    // the rows of that name, or for an administrator on every user. On a refusal it is reopened on
    // every user. A plain-text password that matches is replaced by its hash. Logins and refusals go
    // into the history. A name with too many wrong passwords in a row is refused with LoginWait,
    // without looking at the password, until its wait is over. Throws cbc::Error on a database fault.
    bool checkLogin(const QString &name, const QString &password);

    // Signs the user out (see Session::signOut); the users dataset shows every user again.
    void signOut();

    // Adds a user with a hashed password; refused unless the signed-in user may manage users (or it
    // is the first user of the database) and the password is acceptable.
    void addUser(const QString &name, const QString &password, const QString &rights = {});

    // The signed-in user's own password, after the old one was typed correctly. An administrator
    // resets any password, their own included, through the users dataset without the old one.
    void changeOwnPassword(const QString &oldPassword, const QString &newPassword);

private:
    DataStore &m_store;
};

} // namespace cbc
