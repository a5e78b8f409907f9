/*
 * Gives each SQLite file step a uniquely named Qt connection of its own and turns the file checks
 * of backup, check and restore into exceptions or lists. ScopedSqliteConnection opens the file
 * read-only or read-write; when its thread watches a StopRequest, it hands that request the raw
 * sqlite3 handle so a stop interrupts its statements, and its destructor detaches, closes and
 * removes the connection. verifyWholeDatabase chains integrityProblems, verifiedSchemaVersion and
 * a comparison with the program's version. foreignSchemaObjects compares the file's schema objects
 * with those our schema makes in a memory database.
 */
#include "db/sqlitefile.h"
#include "common/fileerrors.h"

#include "common/error.h"
#include "db/dialect.h"
#include "db/schema.h"
#include "db/sqlerror.h"
#include "db/sqlexec.h"
#include "db/stoprequest.h"

#include <QAtomicInt>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <optional>

using namespace Qt::StringLiterals;

namespace cbc {

namespace {

QString uniqueConnectionName()
{
    // Atomic and process-wide, so connections opened at once on different threads never share a
    // name; QSqlDatabase registers connections by name.
    static QAtomicInt counter;
    return u"cbcdesk-file-%1"_s.arg(counter.fetchAndAddRelaxed(1));
}

// "type name" of every schema object but SQLite's own (sqlite_...: no statement may make one).
QSet<QString> schemaObjects(const QSqlDatabase &db)
{
    // The underscore is escaped because LIKE otherwise takes it as any one character; only names
    // starting with 'sqlite_' are left out.
    QSqlQuery query = execSql(db, u"SELECT type, name FROM sqlite_master WHERE name NOT LIKE 'sqlite\\_%' ESCAPE '\\'"_s);
    QSet<QString> objects;
    while (nextRow(query))
        objects.insert(query.value(0).toString() + u' ' + query.value(1).toString());
    return objects;
}

// What our schema makes, read once from a database made in memory.
const QSet<QString> &ourSchemaObjects()
{
    // Built on the first call through static initialization, which C++ runs once even when threads
    // race; every later call shares the set.
    static const QSet<QString> objects = [] {
        ScopedSqliteConnection memory(u":memory:"_s, ScopedSqliteConnection::Access::ReadWrite);
        QSqlDatabase db = memory.database();
        Schema::create(db, {});
        return schemaObjects(db);
    }();
    return objects;
}

QString objectKindText(const QString &type)
{
    if (type == u"table"_s)
        return u"表"_s;
    if (type == u"index"_s)
        return u"索引"_s;
    if (type == u"view"_s)
        return u"视图"_s;
    if (type == u"trigger"_s)
        return u"触发器"_s;
    // An unknown type is shown as SQLite writes it.
    return type;
}

} // namespace

ScopedSqliteConnection::ScopedSqliteConnection(const QString &file, Access access)
    : m_name(uniqueConnectionName())
{
    std::optional<QSqlError> failure;
    {
        const Dialect sqlite = Dialect::sqlite();
        QSqlDatabase db = QSqlDatabase::addDatabase(sqlite.driverName(), m_name);
        db.setDatabaseName(file);
        db.setConnectOptions(access == Access::ReadOnly ? Dialect::readOnlyFileOptions() : sqlite.connectOptions());
        if (!db.open())
            failure = db.lastError();
    }
    // A failed open removes the name before throwing, so no broken connection stays registered.
    if (failure) {
        QSqlDatabase::removeDatabase(m_name);
        throwSqlError(*failure);
    }
    m_stop = StopRequest::watchedOnThisThread();
    if (m_stop) {
        const QVariant handle = database().driver()->handle();
        // The type name is checked before the cast, so a handle of another type leaves m_handle
        // null and the connection unwatched.
        if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
            m_handle = *static_cast<void *const *>(handle.constData());
        if (m_handle)
            m_stop->attach(m_handle);
    }
}

ScopedSqliteConnection::~ScopedSqliteConnection()
{
    // Detached before closing, so the request never interrupts or asks a handle that close has
    // freed.
    if (m_stop && m_handle)
        m_stop->detach(m_handle);
    {
        // false: finds the connection without opening it again.
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
}

QSqlDatabase ScopedSqliteConnection::database() const
{
    return QSqlDatabase::database(m_name, false);
}

bool looksLikeSqliteFile(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly) || f.size() == 0)
        return true;
    // The 16 bytes include the closing NUL, hence the explicit length; a file shorter than 16
    // bytes reads fewer and cannot match.
    return f.read(16) == QByteArray("SQLite format 3\0", 16);
}

QStringList integrityProblems(const QString &file, int limit)
{
    // Both checks come before any connection is opened on the file, so a missing or foreign file
    // gets its own message.
    if (!QFileInfo::exists(file))
        throw Error(u"文件不存在：%1"_s.arg(QDir::toNativeSeparators(file)));
    if (!looksLikeSqliteFile(file))
        throw Error(Schema::notOursText(QDir::toNativeSeparators(file)));
    ScopedSqliteConnection connection(file);
    QSqlQuery query = execSql(connection.database(), u"PRAGMA integrity_check(%1)"_s.arg(limit));
    QStringList problems;
    while (nextRow(query)) {
        const QString line = query.value(0).toString();
        // A whole file yields a single 'ok' row, dropped here, so the list is empty.
        if (line != u"ok"_s)
            problems << line;
    }
    return problems;
}

int verifiedSchemaVersion(const QString &file)
{
    ScopedSqliteConnection connection(file);
    const QSqlDatabase db = connection.database();
    Schema::refuseIfNotWhole(db, QDir::toNativeSeparators(file));
    return Schema::version(db);
}

void verifyWholeDatabase(const QString &file)
{
    const QString where = QDir::toNativeSeparators(file);
    // At most five problems are named, joined with '；'.
    const QStringList problems = integrityProblems(file, 5);
    if (!problems.isEmpty())
        throw Error(u"%1 已损坏：%2"_s.arg(where, problems.join(u"；"_s)));
    const int version = verifiedSchemaVersion(file);
    // Only a newer version is refused; an older one passes here.
    if (version > Schema::currentVersion())
        throw Error(u"%1 由更新版本的程序建立（数据库版本 %2），请升级程序"_s.arg(where).arg(version));
}

QStringList foreignSchemaObjects(const QString &file)
{
    ScopedSqliteConnection connection(file);
    QStringList foreign;
    for (const QString &object : schemaObjects(connection.database())) {
        if (ourSchemaObjects().contains(object))
            continue;
        // Split at the first blank, so a name that holds blanks stays whole. Example: 'trigger t
        // x' becomes '触发器 t x'.
        const qsizetype blank = object.indexOf(u' ');
        foreign << objectKindText(object.left(blank)) + u' ' + object.mid(blank + 1);
    }
    // Sorted, so the list comes out in the same order whatever order the set yields.
    foreign.sort();
    return foreign;
}

void copyDatabaseInto(const QString &file, const QString &target)
{
    // The path is bound, so no name can change the statement.
    ScopedSqliteConnection connection(file);
    // The copy is written from the read-only connection; the target path travels as a bound value.
    execSql(connection.database(), u"VACUUM INTO :file"_s, {{u":file"_s, target}});
}

bool foldLogIntoFile(const QString &file)
{
    try {
        ScopedSqliteConnection connection(file, ScopedSqliteConnection::Access::ReadWrite);
        QSqlQuery query = execSql(connection.database(), u"PRAGMA wal_checkpoint(TRUNCATE)"_s);
        // busy, log frames, frames moved: a whole checkpoint is not busy and moved every frame.
        const bool whole = nextRow(query) && query.value(0).toInt() == 0 && query.value(1).toInt() == query.value(2).toInt();
        // finish releases the statement before the connection closes at the end of the scope.
        query.finish();
        return whole;
    } catch (const Error &) {
        return false;
    }
}

void renameFile(const QString &from, const QString &to)
{
    QFile file(from);
    // QFile::rename fails rather than overwrite an existing target; the reason comes from the
    // file's error.
    if (!file.rename(to))
        throw Error(u"无法把 %1 改名为 %2：%3"_s.arg(QDir::toNativeSeparators(from), QDir::toNativeSeparators(to),
                                                fileErrorText(file)));
}

} // namespace cbc
