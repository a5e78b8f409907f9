#pragma once

#include "records/roles.h"

#include <QString>
#include <QtGlobal>
#include <optional>

namespace cbc {

class Database;
class RowChangeLog;

// One user row as stored; the password only as its stored hash.
struct StoredUser
{
    qint64 key = 0;
    QString name;
    QString passwordHash;
    QString rightsText;
    Role role() const { return roleFromText(rightsText); }
};

// The users of the workstation, read by key and by name. Passwords are checked and set in
// useraccounts.h, on the users dataset.
class UserRepository
{
public:
    explicit UserRepository(Database &db);

    int count() const;
    // The stored name of the user with this key; nothing when no such row is stored.
    std::optional<QString> nameOf(qint64 key) const;
    // How many users, other than the one with key exceptKey, hold exactly that name.
    int countNamed(const QString &name, std::optional<qint64> exceptKey = std::nullopt) const;
    std::optional<StoredUser> read(qint64 key) const;
    // How many users hold the administrator's rights.
    int countAdministrators() const;

    // Stores a new password hash for the user with this key, with the history of the change, in one
    // transaction. Whoever calls it has checked that the change is allowed.
    void storePasswordHash(qint64 key, const QString &hash, const RowChangeLog &history);

    // The role stored for the user with that name (the first by key should several share it); nothing
    // when no user has that name.
    std::optional<Role> roleOf(const QString &name) const;

private:
    Database &m_db;
};

} // namespace cbc
