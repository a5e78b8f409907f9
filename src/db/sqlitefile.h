#pragma once

#include "common/durablefile.h" // syncToDisk

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace cbc {

class StopRequest;

// Checks and file steps shared by backup, check and restore of an SQLite database file. Each opens a
// connection of its own, so any of them may run on any thread.

// A connection on one SQLite file for the length of a scope. Throws cbc::Error with the database's
// text when the file cannot be opened. It obeys the StopRequest its thread watches (stoprequest.h).
class ScopedSqliteConnection
{
public:
    enum class Access { ReadOnly, ReadWrite };

    explicit ScopedSqliteConnection(const QString &file, Access access = Access::ReadOnly);
    ~ScopedSqliteConnection();
    ScopedSqliteConnection(const ScopedSqliteConnection &) = delete;
    ScopedSqliteConnection &operator=(const ScopedSqliteConnection &) = delete;

    QSqlDatabase database() const;

private:
    QString m_name;
    StopRequest *m_stop = nullptr; // the request of the thread that opened it, when one watches
    void *m_handle = nullptr;
};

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

// The file's schema version after checking that every table and column the program uses is there;
// throws cbc::Error naming what is missing. Reads only.
int verifiedSchemaVersion(const QString &file);

// The tables, indexes, views and triggers of the file that our schema does not make, as "触发器 t"
// and so on: a trigger or a view in a copy could delete or rewrite what the program stores.
QStringList foreignSchemaObjects(const QString &file);

// Writes a consistent copy of the database (what its write-ahead log holds included) to `target`,
// which must not exist: SQLite's VACUUM INTO, one read transaction, so writers go on meanwhile.
// Throws cbc::Error with the database's text.
void copyDatabaseInto(const QString &file, const QString &target);

// Folds what the write-ahead log holds into the database file and empties the log. Returns whether
// the log is now empty (a damaged database may refuse).
bool foldLogIntoFile(const QString &file);

// Renames within one folder, replacing nothing; throws cbc::Error with the reason.
void renameFile(const QString &from, const QString &to);

} // namespace cbc
