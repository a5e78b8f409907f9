#include "db/dialect.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace cbc {

namespace {

const QString kSqliteDriver = u"QSQLITE"_s;
const QString kPostgresDriver = u"QPSQL"_s;

// The connection's usual wait for another connection's lock on SQLite; a server waits without end.
constexpr int kSqliteLockWaitMs = 5000;

} // namespace

Dialect Dialect::of(const QSqlDatabase &db)
{
    return Dialect(db.driverName() == kPostgresDriver ? ConnectionSpec::Kind::Postgres : ConnectionSpec::Kind::Sqlite);
}

QString Dialect::driverName() const
{
    return onServer() ? kPostgresDriver : kSqliteDriver;
}

QString Dialect::connectOptions() const
{
    if (!onServer())
        return u"QSQLITE_BUSY_TIMEOUT=%1"_s.arg(kSqliteLockWaitMs);
    // The window waits on the server: a server that does not answer, or a network cut in the middle of
    // a statement, ends in an error within half a minute instead of a frozen window.
    return u"connect_timeout=10;keepalives=1;keepalives_idle=15;keepalives_interval=5;"
           "keepalives_count=3;tcp_user_timeout=30000;application_name=cbcdesk"_s;
}

QString Dialect::readOnlyFileOptions()
{
    return u"QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=%1"_s.arg(kSqliteLockWaitMs);
}

QString Dialect::catalogueCheck() const
{
    return onServer() ? QString() : u"SELECT count(*) FROM sqlite_master"_s;
}

QStringList Dialect::connectionSetup() const
{
    if (onServer())
        return {};
    return {u"PRAGMA journal_mode=WAL"_s, u"PRAGMA synchronous=FULL"_s};
}

QString Dialect::autoKeyType() const
{
    return onServer() ? u"SERIAL PRIMARY KEY"_s : u"INTEGER PRIMARY KEY AUTOINCREMENT"_s;
}

QString Dialect::blobType() const
{
    return onServer() ? u"BYTEA"_s : u"BLOB"_s;
}

QString Dialect::dateType() const
{
    // SQLite keeps the whole day as 'YYYY-MM-DD' text, which orders and compares as a date.
    return onServer() ? u"DATE"_s : u"TEXT"_s;
}

QString Dialect::likeText(const QString &typed) const
{
    // PostgreSQL reads a backslash in a LIKE pattern as an escape, SQLite as itself: doubled, it
    // stands for itself on the server too, and a name holding one is found on both.
    return onServer() ? QString(typed).replace(u'\\', u"\\\\"_s) : typed;
}

QStringList Dialect::rowTriggerStatements(const QString &name, const QString &event, const QString &table,
                                          const QString &body) const
{
    if (!onServer())
        return {u"CREATE TRIGGER %1 AFTER %2 ON %3 FOR EACH ROW BEGIN %4; END"_s.arg(name, event, table, body)};
    return {u"CREATE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql AS $body$ BEGIN %2; RETURN NULL; END $body$"_s.arg(
                name, body),
            u"CREATE TRIGGER %1 AFTER %2 ON %3 FOR EACH ROW EXECUTE FUNCTION %1()"_s.arg(name, event, table)};
}

QString Dialect::beginWriteStatement() const
{
    return onServer() ? QString() : u"BEGIN IMMEDIATE"_s;
}

QString Dialect::upgradeLockStatement() const
{
    return onServer() ? u"SELECT pg_advisory_xact_lock(7412001)"_s : QString();
}

QString Dialect::lockWaitStatement(int ms) const
{
    return onServer() ? u"SET lock_timeout = %1"_s.arg(ms) : u"PRAGMA busy_timeout = %1"_s.arg(ms);
}

QString Dialect::usualLockWaitStatement() const
{
    return onServer() ? u"SET lock_timeout = 0"_s : u"PRAGMA busy_timeout = %1"_s.arg(kSqliteLockWaitMs);
}

bool Dialect::isLockConflict(const QSqlError &error)
{
    // SQLite's SQLITE_BUSY and SQLITE_LOCKED (with their extended codes); PostgreSQL's lock_not_available
    // and deadlock_detected.
    const QString code = error.nativeErrorCode();
    bool isNumber = false;
    const int sqliteCode = code.toInt(&isNumber);
    if (isNumber)
        return (sqliteCode & 0xff) == 5 || (sqliteCode & 0xff) == 6;
    return code == u"55P03"_s || code == u"40P01"_s;
}

} // namespace cbc
