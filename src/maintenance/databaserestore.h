#pragma once

#include "common/datafolder.h"

#include <QDateTime>
#include <QString>

namespace cbc {

// Puts a copy back as the data folder's database. Refuses a file that is not a whole database of ours
// (verifyWholeDatabase) and refuses to run while a workstation has the database open
// (DatabaseUseLock). The database it replaces is kept beside it as main-replaced-YYYYMMDD-HHMMSS.db
// (with its -wal file, when one is left). Returns that kept file's path, empty when there was no
// database. Throws cbc::Error with the reason; on a refusal nothing in the data folder changes.
QString restoreDatabase(const DataFolder &folder, const QString &copyFile, const QDateTime &now);

} // namespace cbc
