/*
 * Describes and opens the program's database connections, either an SQLite file or a PostgreSQL
 * server, through Qt's registry of named connections. A ConnectionSpec is built from a file or a
 * URL. openConnection registers and opens it under a name and checks the schema before any setup
 * statement can change the file; closeConnection unregisters it. A flag kept as a property on the
 * driver records whether a transaction is running. This lets reopenIfLost and
 * lostOutsideTransaction tell an idle connection that was lost, which may be reopened, from one
 * lost inside a transaction, which must not be.
 */
#include "db/connection.h"

#include "common/error.h"
#include "db/sqlitefile.h"
#include "db/dialect.h"
#include "db/schema.h"
#include "db/sqlerror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace cbc {

ConnectionSpec ConnectionSpec::sqlite(const QString &file)
{
    ConnectionSpec spec;
    spec.kind = Kind::Sqlite;
    spec.sqliteFile = file;
    return spec;
}

ConnectionSpec ConnectionSpec::fromUrl(const QString &url)
{
    // A password typed into the address is refused before anything could echo it.
    static const QRegularExpression passwordInAddress(u"^[^/]*//[^/@]*:[^/@]*@"_s);
    if (passwordInAddress.match(url).hasMatch())
        throw Error(u"数据库地址中不能包含密码；请使用 PGPASSWORD 或 ~/.pgpass"_s);
    const QUrl parsed(url, QUrl::StrictMode);
    const QString scheme = parsed.scheme();
    // A path shorter than two characters, "/" or empty, names no database.
    if (!parsed.isValid() || (scheme != u"postgresql"_s && scheme != u"postgres"_s) || parsed.host().isEmpty()
        || parsed.path().size() < 2)
        throw Error(u"数据库地址无效：%1（应为 postgresql://用户@主机:端口/数据库）"_s.arg(url));
    ConnectionSpec spec;
    spec.kind = Kind::Postgres;
    spec.host = parsed.host();
    // Port 5432 is used when the URL gives none.
    spec.port = parsed.port(5432);
    spec.user = parsed.userName();
    spec.databaseName = parsed.path().mid(1);
    return spec;
}

QString ConnectionSpec::describe() const
{
    if (kind == Kind::Sqlite)
        return QDir::toNativeSeparators(sqliteFile);
    return u"postgresql://%1@%2:%3/%4"_s.arg(user, host).arg(port).arg(databaseName);
}

namespace {

void runStatement(QSqlDatabase &db, const QString &statement)
{
    QSqlQuery query(db);
    if (!query.exec(statement))
        throwSqlError(query.lastError());
}

} // namespace

QString openConnection(const ConnectionSpec &spec, const QString &connectionName, bool createIfMissing)
{
    if (spec.kind == ConnectionSpec::Kind::Sqlite && !createIfMissing) {
        if (!QFileInfo::exists(spec.sqliteFile))
            throw Error(u"数据库文件不存在：%1"_s.arg(QDir::toNativeSeparators(spec.sqliteFile)));
        if (!looksLikeSqliteFile(spec.sqliteFile))
            throw Error(Schema::notOursText(spec.describe()));
    }

    const Dialect dialect = Dialect::of(spec.kind);
    // Even an invalid driver registers the name, so the name is removed again before throwing.
    QSqlDatabase db = QSqlDatabase::addDatabase(dialect.driverName(), connectionName);
    if (!db.isValid()) {
        QSqlDatabase::removeDatabase(connectionName);
        throw Error(u"数据库驱动不可用：%1"_s.arg(dialect.driverName()));
    }
    if (spec.kind == ConnectionSpec::Kind::Sqlite) {
        db.setDatabaseName(spec.sqliteFile);
    } else {
        db.setHostName(spec.host);
        db.setPort(spec.port);
        db.setUserName(spec.user);
        db.setDatabaseName(spec.databaseName);
    }
    db.setConnectOptions(dialect.connectOptions());
    try {
        if (!db.open())
            throwSqlError(db.lastError());
        // Runs the dialect's check statement when it has one; if it fails, the connection is torn
        // down just like a failed open.
        if (const QString check = dialect.catalogueCheck(); !check.isEmpty())
            runStatement(db, check);
        // An existing database that is not ours, or not whole, is refused before anything is written to
        // it: switching the journal below would already change the file.
        if (!createIfMissing)
            Schema::refuseIfNotWhole(db, spec.describe());
        for (const QString &statement : dialect.connectionSetup())
            runStatement(db, statement);
    } catch (...) {
        // The handle is released before removeDatabase, because Qt warns and keeps the connection
        // while a QSqlDatabase still refers to it.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName);
        throw;
    }
    return connectionName;
}

void closeConnection(const QString &connectionName)
{
    {
        // This handle is scoped so it is gone before removeDatabase runs.
        QSqlDatabase db = QSqlDatabase::database(connectionName, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
}

namespace {

const char *const kTransactionOpen = "cbcdeskTransactionOpen";

} // namespace

void markTransactionOpen(QSqlDatabase &db, bool open)
{
    if (QSqlDriver *driver = db.driver())
        driver->setProperty(kTransactionOpen, open);
}

bool lostOutsideTransaction(const QSqlDatabase &db)
{
    // True only when the dialect can lose connections, the connection is now closed, and no
    // transaction is marked on its driver.
    return Dialect::of(db).losesConnections() && !db.isOpen()
           && !(db.driver() && db.driver()->property(kTransactionOpen).toBool());
}

void reopenIfLost(QSqlDatabase &db)
{
    if (!Dialect::of(db).losesConnections() || db.isOpen())
        return;
    if (db.driver() && db.driver()->property(kTransactionOpen).toBool())
        throw Error(u"与数据库服务器的连接已断开，本次操作未保存"_s);
    db.close();
    if (!db.open())
        throwSqlError(db.lastError());
}

} // namespace cbc
