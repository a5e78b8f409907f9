#include "db/connection.h"

#include "common/error.h"
#include "db/sqlitefile.h"
#include "db/schema.h"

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
    if (!parsed.isValid() || (scheme != u"postgresql"_s && scheme != u"postgres"_s) || parsed.host().isEmpty()
        || parsed.path().size() < 2)
        throw Error(u"数据库地址无效：%1（应为 postgresql://用户@主机:端口/数据库）"_s.arg(url));
    ConnectionSpec spec;
    spec.kind = Kind::Postgres;
    spec.host = parsed.host();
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

void runPragma(QSqlDatabase &db, const QString &pragma)
{
    QSqlQuery query(db);
    if (!query.exec(pragma))
        throw Error(query.lastError().text());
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

    QSqlDatabase db = QSqlDatabase::addDatabase(
        spec.kind == ConnectionSpec::Kind::Sqlite ? u"QSQLITE"_s : u"QPSQL"_s, connectionName);
    if (!db.isValid()) {
        QSqlDatabase::removeDatabase(connectionName);
        throw Error(u"数据库驱动不可用：%1"_s.arg(spec.kind == ConnectionSpec::Kind::Sqlite ? u"QSQLITE"_s : u"QPSQL"_s));
    }
    if (spec.kind == ConnectionSpec::Kind::Sqlite) {
        db.setDatabaseName(spec.sqliteFile);
        db.setConnectOptions(u"QSQLITE_BUSY_TIMEOUT=5000"_s);
    } else {
        db.setHostName(spec.host);
        db.setPort(spec.port);
        db.setUserName(spec.user);
        db.setDatabaseName(spec.databaseName);
        // The window waits on the server: a server that does not answer, or a network cut in the
        // middle of a statement, ends in an error within half a minute instead of a frozen window.
        db.setConnectOptions(u"connect_timeout=10;keepalives=1;keepalives_idle=15;keepalives_interval=5;"
                             "keepalives_count=3;tcp_user_timeout=30000;application_name=cbcdesk"_s);
    }
    try {
        if (!db.open())
            throw Error(db.lastError().text());
        if (spec.kind == ConnectionSpec::Kind::Sqlite) {
            // Reading the catalogue tells a corrupt or foreign file at once, before anything is written.
            runPragma(db, u"SELECT count(*) FROM sqlite_master"_s);
        }
        // An existing database that is not ours, or not whole, is refused before anything is written to
        // it: switching the journal below would already change the file.
        if (!createIfMissing)
            Schema::refuseIfNotWhole(db, spec.describe());
        if (spec.kind == ConnectionSpec::Kind::Sqlite) {
            runPragma(db, u"PRAGMA journal_mode=WAL"_s);
            runPragma(db, u"PRAGMA synchronous=FULL"_s);
        }
    } catch (...) {
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName);
        throw;
    }
    return connectionName;
}

void closeConnection(const QString &connectionName)
{
    {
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
    return db.driverName() == u"QPSQL"_s && !db.isOpen()
           && !(db.driver() && db.driver()->property(kTransactionOpen).toBool());
}

void reopenIfLost(QSqlDatabase &db)
{
    // The PostgreSQL driver reports a connection the server dropped as no longer open; SQLite never does.
    if (db.driverName() != u"QPSQL"_s || db.isOpen())
        return;
    if (db.driver() && db.driver()->property(kTransactionOpen).toBool())
        throw Error(u"与数据库服务器的连接已断开，本次操作未保存"_s);
    db.close();
    if (!db.open())
        throw Error(db.lastError().text());
}

} // namespace cbc
