#pragma once

#include <QString>
#include <QStringList>

namespace cbc {

class DataStore;

// Passwords are kept as argon2id hashes. A password is trimmed when it is set, so one typed with
// stray blanks around it is stored as the operator meant it.
namespace passwords {
QString hash(const QString &password);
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
    // users dataset then stays on the rows of that name. On a refusal it is reopened on every user.
    // The data store then names this user in the history of every change. A plain-text password
    // that matches is replaced by its hash. Throws cbc::Error on a database fault.
    bool checkLogin(const QString &name, const QString &password);

    // Adds a user with a hashed password.
    void addUser(const QString &name, const QString &password, const QString &rights = {});

private:
    DataStore &m_store;
};

} // namespace cbc
