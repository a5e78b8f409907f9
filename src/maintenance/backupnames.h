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

// Thinning: of the copies among fileNames, keep the newest of each of the last 7 days that have one
// and the newest of each of the last 12 months that have one; the names of all other copies come
// back, to be removed. Names that are not copies are never returned.
QStringList backupsToThin(const QStringList &fileNames);

} // namespace cbc
