#pragma once

#include "common/markerprefix.h"

#include <QString>

namespace cbc {

class DataStore;

// Empty when the text can be the block marker prefix; otherwise what is wrong with it, for the operator.
QString markerPrefixProblem(const QString &prefix);

// Empty when the bounds of a range row can judge a value: both numbers as the flag rule reads them, the
// upper one above the lower one. Otherwise why the row is refused, naming the bounds.
QString boundProblem(const QString &lower, const QString &upper);

// Empty when the folder can take the daily backup's second copy (nothing set counts as none);
// otherwise what is wrong with it, for the operator. Writing is tried, not guessed from permissions.
QString backupFolderProblem(const QString &folder);

// Installs the checks that run on every post of the settings row and of a user row:
// - the settings row keeps a marker prefix of exactly kMarkerPrefixLength characters, and a second
//   backup folder it changes must be one that exists and can be written (one stored before and gone
//   since, a pulled USB drive, does not keep the rest of the row from being saved);
// - a range row whose bounds it changes keeps bounds that can judge a value (boundProblem); rows
//   stored earlier are not judged again until their bounds are edited;
// - a new user needs a password; a new or renamed user a name that is not blank and that no other
//   row of mima holds, or the second user of that name could never log in.
// A refused row stays pending.
void installSettingsChecks(DataStore &store);

// Deletes the current user row. The last user of mima is never deleted: nobody could log in again.
// A new row that was never stored is only discarded.
void deleteCurrentUser(DataStore &store);

} // namespace cbc
