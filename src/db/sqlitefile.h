#pragma once

#include "common/durablefile.h" // syncToDisk

#include <QString>
#include <QStringList>

namespace cbc {

// Checks and file steps shared by backup, check and restore of an SQLite database file.

// Whether the file starts as every SQLite database does (an empty file counts: it is a database
// without tables). A file that cannot be read counts too; opening it says why.
bool looksLikeSqliteFile(const QString &file);

// Runs PRAGMA integrity_check on the file through a connection of its own, read only; returns the
// problems it reports (at most `limit`), empty when the file is whole. Throws cbc::Error when the
// file cannot be read as a database at all.
QStringList integrityProblems(const QString &file, int limit = 10);

// Throws cbc::Error unless the file is a whole database of ours: an SQLite file, integrity_check
// passing, our schema version, every table and column the program uses. Reads only.
void verifyWholeDatabase(const QString &file);

// Renames within one folder, replacing nothing; throws cbc::Error with the reason.
void renameFile(const QString &from, const QString &to);

} // namespace cbc
