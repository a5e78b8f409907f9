#pragma once

#include <QSqlDatabase>
#include <QString>

namespace cbc {

// Where the records live: the embedded SQLite file, or a PostgreSQL server shared by several PCs.
struct ConnectionSpec
{
    enum class Kind { Sqlite, Postgres };
    Kind kind = Kind::Sqlite;
    QString sqliteFile;
    QString host;
    int port = 5432;
    QString user;
    QString databaseName;

    static ConnectionSpec sqlite(const QString &file);
    // postgresql://user@host:port/dbname; the password comes from libpq (PGPASSWORD, ~/.pgpass).
    // Throws cbc::Error for a malformed address.
    static ConnectionSpec fromUrl(const QString &url);
    QString describe() const;
};

// Opens a named Qt SQL connection and checks that the database answers; throws cbc::Error with the
// driver's own text otherwise. An SQLite file must already exist unless createIfMissing is set:
// an existing database is never replaced.
QString openConnection(const ConnectionSpec &spec, const QString &connectionName, bool createIfMissing);
void closeConnection(const QString &connectionName);

// Qt leaves a PostgreSQL connection that the server dropped (a restart, a network cut) closed for
// good. Every statement calls this first: it reopens such a connection, so the command after the
// one that met the failure works again once the server is back. Throws cbc::Error with the driver's
// text while the server is still away, and when the connection was lost inside a transaction that
// is still running (its writes are gone; nothing may go on in it).
void reopenIfLost(QSqlDatabase &db);
// Transactions mark their connection, so a lost one is not silently reopened in the middle of one.
void markTransactionOpen(QSqlDatabase &db, bool open);
// Whether a statement that just failed found the server's connection lost while no transaction was
// running: a read can then be run again on a reopened connection.
bool lostOutsideTransaction(const QSqlDatabase &db);

} // namespace cbc
