#pragma once

#include "maintenance/backupnames.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace cbc {

class StopRequest;

// One copy about to be taken: where it is written while it grows, where it ends, and about how big it
// gets (for a progress indicator that watches the growing file from another thread).
struct BackupPlan
{
    QString databaseFile;
    QString folder;
    QString partFile;  // the copy while it is written: <final name>.part
    QString finalFile; // main-YYYYMMDD-HHMMSS.db
    qint64 expectedBytes = 0;
    QDateTime now;     // the clock when the copy was planned, for thinning
};

BackupPlan planBackup(const QString &databaseFile, const QString &folder, const QDateTime &now);

// Takes a consistent copy of the SQLite database while a workstation may be importing into it:
// copyDatabaseInto the part file (a snapshot of one read transaction; writers go on meanwhile), without the result
// sets an import had begun and not completed at that moment, flushed to disk,
// checked with integrity_check and our schema check, then renamed to its final name, with a file
// beside it naming the database it copies. The folder is made when missing, then the copies of this
// database in it are thinned (thinBackups); what thinning did comes back. One backup at a time
// writes into a folder: a second one is refused while the first runs, and the part files that killed
// backups left there are removed. Throws cbc::Error with the reason; a failed copy leaves no part
// file behind. Runs on any thread: it opens its own connection. When `stop` is requested meanwhile
// (from any thread), the step under way ends at once and the copy is given up like a failed one:
// nothing under a final name, no part file.
Thinning takeBackup(const BackupPlan &plan, StopRequest *stop = nullptr);

// Copies a finished copy into another folder (a second disk, a USB drive, a share) the same careful
// way: part file, flushed, checked, renamed, the copies of the same database in that folder thinned. Returns the new file's path. The
// folder must exist: one that is missing (a drive pulled out, a share not connected) is refused.
// `stop` ends it as it ends takeBackup.
QString copyBackup(const QString &backupFile, const QString &folder, StopRequest *stop = nullptr);

// The names of the copies a folder holds (main-YYYYMMDD-HHMMSS.db), newest last.
QStringList backupsIn(const QString &folder);

// The part files of the folder (a copy being written, and SQLite's journal beside it).
QStringList leftoverPartFiles(const QString &folder);
// The same, but none while a backup writes into the folder: what killed backups left.
QStringList leftoverPartFilesOfStoppedBackups(const QString &folder);

} // namespace cbc
