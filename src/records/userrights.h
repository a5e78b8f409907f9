#pragma once

#include "db/dataset.h"

namespace cbc {

class Database;
class Session;

// What a write of the users dataset may do, asked before the row is stored or deleted:
// - the first user of a database may be added by anyone (init, the first start);
// - otherwise only an administrator adds, renames, deletes users, sets roles and resets passwords
//   (a user changes their own password with UserAccounts::changeOwnPassword);
// - nobody deletes their own row, and the last administrator is neither deleted nor given another
//   role, or nobody could manage the workstation again;
// A refusal throws AccessDenied and is recorded in the history. A rights text that names no role is
// stored as typed and read as a technician's.
void checkUserWrite(const Session &session, Database &db, const Dataset &users, Dataset::Write write);

} // namespace cbc
