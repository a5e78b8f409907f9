#pragma once

#include "db/connection.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>

namespace cbc {

// Everything the program does differently on the embedded SQLite file and on a PostgreSQL server:
// the Qt driver and how a connection to it is set up, column types, the text of a LIKE pattern, how
// long a statement waits for another connection's lock, and which errors mean such a lock. The rest of
// the program asks this object and never names an engine.
class Dialect
{
public:
    static Dialect of(ConnectionSpec::Kind kind) { return Dialect(kind); }
    static Dialect of(const QSqlDatabase &db);
    static Dialect sqlite() { return Dialect(ConnectionSpec::Kind::Sqlite); }

    // A server shared by several workstations, rather than the embedded file.
    bool onServer() const { return m_kind == ConnectionSpec::Kind::Postgres; }

    // The Qt driver, and the options a connection to it is opened with.
    QString driverName() const;
    QString connectOptions() const;
    // The options of a read-only connection on an SQLite file (the file checks of backup and restore).
    static QString readOnlyFileOptions();
    // A statement that reads the catalogue of a file just opened: a corrupt or foreign file fails it at
    // once, before anything is written. Empty on a server.
    QString catalogueCheck() const;
    // Statements run once on every new connection, after the checks that read only.
    QStringList connectionSetup() const;

    // Column types: an integer key the database assigns on insert, bytes, a whole day.
    QString autoKeyType() const;
    QString blobType() const;
    QString dateType() const;

    // The text of a LIKE pattern that finds `typed` as it stands, without the surrounding wildcards.
    QString likeText(const QString &typed) const;

    // The statements that make a trigger running `body` (statements separated by ";", reading NEW and
    // OLD) after each `event` ("INSERT", "DELETE", "UPDATE OF a, b") on a row of `table`. A server runs
    // the body as a function of the same name.
    QStringList rowTriggerStatements(const QString &name, const QString &event, const QString &table,
                                     const QString &body) const;

    // Begins a transaction that will write. SQLite takes the write lock at once, waiting for it as for
    // any lock: a transaction that read first and wrote later would fail at once, without waiting,
    // when another connection wrote in between. Empty where the driver's own begin serves.
    QString beginWriteStatement() const;

    // Taken inside the transaction of a schema upgrade, so that workstations starting together on one
    // server upgrade one after the other; empty where the engine needs none.
    QString upgradeLockStatement() const;

    // How long a statement waits for another connection's lock: `ms`, and the connection's usual wait.
    QString lockWaitStatement(int ms) const;
    QString usualLockWaitStatement() const;

    // Whether the driver reports a connection the server dropped (a restart, a network cut) as closed.
    bool losesConnections() const { return onServer(); }

    // Whether a failure was another connection's lock standing in the way, on either engine.
    static bool isLockConflict(const QSqlError &error);

private:
    explicit Dialect(ConnectionSpec::Kind kind)
        : m_kind(kind)
    {
    }

    ConnectionSpec::Kind m_kind;
};

} // namespace cbc
