#pragma once

#include "common/datafolder.h"

#include <QDateTime>
#include <QString>

namespace cbc {

// Puts a copy back as the data folder's database. The copy is read through SQLite, so what its log
// (-wal) holds comes along. Refuses a file that is not a whole database of ours (verifyWholeDatabase),
// that holds tables, indexes, views or triggers our schema does not make, or whose reference ranges
// are not 20 rows of numbers; a symbolic link and a file of the database's own folder; and refuses to
// run while a workstation has the database open (DatabaseUseLock). The database it replaces is kept
// beside it as main-replaced-YYYYMMDD-HHMMSS.db (with its -wal file, when one is left). Returns that
// kept file's path, empty when there was no database. Throws cbc::Error with the reason; on a
// refusal nothing in the data folder changes. Cut short at any point (a crash, a power cut), the
// restore is finished or undone by finishInterruptedRestore at the next start.
QString restoreDatabase(const DataFolder &folder, const QString &copyFile, const QDateTime &now);

// Every start calls this before it opens or makes the database: a restore that was cut short in its
// swap is taken to its end, one cut short before it leaves the database as it was. Does nothing while
// a restore or a workstation holds the database. Throws cbc::Error when a step fails.
void finishInterruptedRestore(const QString &databaseFile);

} // namespace cbc
