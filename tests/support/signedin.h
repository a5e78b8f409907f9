#pragma once

#include "records/datastore.h"

#include <QString>

// Signs a user of that role in on the data store as a login does, without a row in the users
// table: for tests that work as an administrator (settings, ranges, users) or any other role.
inline void signInAs(cbc::DataStore &store, const QString &name, cbc::Role role = cbc::Role::Administrator)
{
    store.session().signIn({0, name, role});
}
