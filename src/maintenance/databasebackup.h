#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace cbc {

// One copy about to be taken: where it is written while it grows, where it ends, and about how big it
// gets (for a progress indicator that watches the growing file from another thread).
struct BackupPlan
{
    QString databaseFile;
    QString folder;
    QString partFile;  // the copy while it is written: <final name>.part
    QString finalFile; // main-YYYYMMDD-HHMMSS.db
    qint64 expectedBytes = 0;
};

BackupPlan planBackup(const QString &databaseFile, const QString &folder, const QDateTime &now);

// Takes a consistent copy of the SQLite database while a workstation may be importing into it: VACUUM
// INTO the part file (a snapshot of one read transaction; writers go on meanwhile), without the result
// sets an import had begun and not completed at that moment, flushed to disk,
// checked with integrity_check and our schema check, then renamed to its final name. The folder is
// made when missing, then thinned (backupsToThin). Throws cbc::Error with the reason; a failed copy
// leaves no part file behind. Runs on any thread: it opens its own connection.
void takeBackup(const BackupPlan &plan);

// Copies a finished copy into another folder (a second disk, a USB drive, a share) the same careful
// way: part file, flushed, checked, renamed, that folder thinned. Returns the new file's path. The
// folder must exist: one that is missing (a drive pulled out, a share not connected) is refused.
QString copyBackup(const QString &backupFile, const QString &folder);

// Removes the copies of the folder that thinning gives up; returns their names.
QStringList thinBackupFolder(const QString &folder);

// The names of the copies a folder holds (main-YYYYMMDD-HHMMSS.db), newest last.
QStringList backupsIn(const QString &folder);

} // namespace cbc
