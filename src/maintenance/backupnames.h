#pragma once

#include <QDate>
#include <QDateTime>
#include <QStringList>
#include <optional>

namespace cbc {

// Copies of the database are named main-YYYYMMDD-HHMMSS.db after the moment they were taken.
QString backupFileName(const QDateTime &taken);
// When the copy of that name was taken; nothing for any other name.
std::optional<QDateTime> backupTakenAt(const QString &fileName);
// Whether the names hold a copy taken on that day.
bool holdsBackupOfDay(const QStringList &fileNames, const QDate &day);

// What thinning gives up among a folder's copies, and the copies it keeps because they are dated
// after the clock's present.
struct Thinning
{
    QStringList thinned;
    QStringList future;
};

// Thinning: of the copies among fileNames, keep the newest of each of the last 7 days that have one
// and the newest of each of the last 12 months that have one; the names of all other copies come
// back, to be removed. Names that are not copies are never returned. Whatever the dates in the
// names say (a clock set back names a new copy as an old one), the copy `justMade` and the 7 newest
// copies always stay, and so does a copy dated after `now`: the clock was wrong when it was taken,
// or is wrong now.
Thinning thinBackups(const QStringList &fileNames, const QDateTime &now, const QString &justMade = {});
// For the operator: copies dated after the clock's present were kept; the clock may be wrong.
QString futureCopiesText(const QStringList &names);
// The same without a clock or a copy just made.
QStringList backupsToThin(const QStringList &fileNames);

} // namespace cbc
