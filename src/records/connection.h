#pragma once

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

} // namespace cbc
