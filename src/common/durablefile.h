#pragma once

#include <QByteArray>
#include <QString>

namespace cbc {

// Files that must survive a crash or a power cut: a file counts as written only when all its bytes
// are on the disk, and a name only when the folder that holds it is on the disk too. Each throws
// cbc::Error with the path and the system's reason, and then leaves nothing under the final name.

// Writes under a temporary name in the same folder, flushes, syncs, checks the size on disk, renames
// to `path` (replacing a file there) and syncs the folder. A device or a pipe of that name is written
// straight, each write checked.
void writeFileDurably(const QString &path, const QByteArray &bytes);
// Flushes a file, or the entry list of a folder, to the disk (a folder: POSIX only). Throws cbc::Error.
void syncToDisk(const QString &path);
// Renames within one folder and syncs the folder.
void renameDurably(const QString &from, const QString &to);
// Removes a file and syncs its folder; a file that is not there is no error.
void removeDurably(const QString &path);

} // namespace cbc
