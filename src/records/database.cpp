/*
 * Opens the records' database in three steps: a shared use lock on an embedded SQLite file, then a
 * named connection, then a schema upgrade. create makes a fresh database and closes it again.
 */
#include "records/database.h"

#include "common/error.h"
#include "maintenance/databaserestore.h"
#include "maintenance/databaseuselock.h"

#include <QAtomicInt>
#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace cbc {

namespace {

QString newConnectionName()
{
    // Each connection gets its own name, so several open databases never share one Qt connection.
    static QAtomicInt counter;
    return u"cbcdesk-%1"_s.arg(counter.fetchAndAddRelaxed(1));
}

// A workstation's shared hold on the SQLite file; a server needs none.
std::unique_ptr<DatabaseUseLock> acquireUseLock(const ConnectionSpec &spec)
{
    if (spec.kind != ConnectionSpec::Kind::Sqlite)
        return nullptr;
    // A restore left half done is finished before the file's existence is checked and the lock is
    // taken.
    finishInterruptedRestore(spec.sqliteFile);
    if (!QFileInfo::exists(spec.sqliteFile))
        return nullptr; // a missing file is reported by the connection
    auto lock = DatabaseUseLock::tryAcquire(spec.sqliteFile, DatabaseUseLock::Mode::Shared);
    // Failing to get the shared hold is reported as a restore in progress.
    if (!lock)
        throw Error(u"数据库 %1 正在恢复，请在恢复完成后再打开"_s.arg(QDir::toNativeSeparators(spec.sqliteFile)));
    return lock;
}

} // namespace

Database::Database(const ConnectionSpec &spec)
    : m_spec(spec)
    , m_useLock(acquireUseLock(spec))
    , m_connectionName(openConnection(spec, newConnectionName(), false))
{
    try {
        // openConnection has refused a database that is not ours or not whole.
        QSqlDatabase db = handle();
        Schema::upgrade(db);
    } catch (...) {
        closeConnection(m_connectionName);
        throw;
    }
}

Database::~Database()
{
    closeConnection(m_connectionName);
}

QSqlDatabase Database::handle() const
{
    return QSqlDatabase::database(m_connectionName, false);
}

void Database::create(const ConnectionSpec &spec, const QList<RangeRow> &ranges)
{
    // For a server, the version check below refuses an existing database instead.
    if (spec.kind == ConnectionSpec::Kind::Sqlite && QFileInfo::exists(spec.sqliteFile))
        throw Error(u"数据库已存在：%1，不会覆盖"_s.arg(spec.describe()));
    const QString name = openConnection(spec, newConnectionName(), true);
    try {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (Schema::version(db) != 0)
            throw Error(u"数据库已存在：%1，不会覆盖"_s.arg(spec.describe()));
        Schema::create(db, ranges);
    } catch (...) {
        closeConnection(name);
        throw;
    }
    closeConnection(name);
}

} // namespace cbc
