/*
 * Checks SQLite database files without touching the program's main connection. Each check opens a
 * private read-only connection under a fresh name, runs SQLite's integrity check and the schema
 * checks, and closes the connection again. looksLikeSqliteFile screens out files that plainly are
 * something else before SQLite is asked to open them.
 */
#include "db/databasefiles.h"

#include "common/error.h"
#include "db/dialect.h"
#include "db/schema.h"
#include "db/sqlexec.h"

#include <QAtomicInt>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace cbc {

namespace {

QString uniqueConnectionName()
{
    // The atomic counter keeps names unique across threads, because Qt's connection registry is
    // shared by the whole process.
    static QAtomicInt counter;
    return u"cbcdesk-file-%1"_s.arg(counter.fetchAndAddRelaxed(1));
}

// A read-only connection on one file for the length of a scope, from any thread.
class ReadOnlyConnection
{
public:
    explicit ReadOnlyConnection(const QString &file)
        : m_name(uniqueConnectionName())
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(Dialect::sqlite().driverName(), m_name);
        db.setDatabaseName(file);
        db.setConnectOptions(Dialect::readOnlyFileOptions());
        if (!db.open())
            throwSqlError(db.lastError());
    }
    ~ReadOnlyConnection()
    {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    ReadOnlyConnection(const ReadOnlyConnection &) = delete;
    ReadOnlyConnection &operator=(const ReadOnlyConnection &) = delete;

    QSqlDatabase database() const { return QSqlDatabase::database(m_name, false); }

private:
    QString m_name;
};

} // namespace

bool looksLikeSqliteFile(const QString &file)
{
    QFile f(file);
    // Returns true for a file that cannot be opened or is empty, leaving those cases to the later
    // open. Only a file whose first 16 bytes differ from the SQLite header is refused.
    if (!f.open(QIODevice::ReadOnly) || f.size() == 0)
        return true;
    return f.read(16) == QByteArray("SQLite format 3\0", 16);
}

QStringList integrityProblems(const QString &file, int limit)
{
    if (!QFileInfo::exists(file))
        throw Error(u"文件不存在：%1"_s.arg(QDir::toNativeSeparators(file)));
    if (!looksLikeSqliteFile(file))
        throw Error(Schema::notOursText(QDir::toNativeSeparators(file)));
    ReadOnlyConnection connection(file);
    QSqlQuery query(connection.database());
    // The limit caps how many problem lines SQLite reports. A healthy file yields a single "ok"
    // row, which is skipped, so the list comes back empty.
    if (!query.exec(u"PRAGMA integrity_check(%1)"_s.arg(limit)))
        throwSqlError(query.lastError());
    QStringList problems;
    while (nextRow(query)) {
        const QString line = query.value(0).toString();
        if (line != u"ok"_s)
            problems << line;
    }
    return problems;
}

void verifyWholeDatabase(const QString &file)
{
    const QString where = QDir::toNativeSeparators(file);
    // Five problems are enough for the message; they are joined with a Chinese semicolon.
    const QStringList problems = integrityProblems(file, 5);
    if (!problems.isEmpty())
        throw Error(u"%1 已损坏：%2"_s.arg(where, problems.join(u"；"_s)));
    ReadOnlyConnection connection(file);
    const QSqlDatabase db = connection.database();
    Schema::refuseIfNotWhole(db, where);
    // Refuses a file whose schema version is newer than this program knows.
    if (Schema::version(db) > Schema::currentVersion())
        throw Error(u"%1 由更新版本的程序建立（数据库版本 %2），请升级程序"_s.arg(where).arg(Schema::version(db)));
}

void renameFile(const QString &from, const QString &to)
{
    QFile file(from);
    if (!file.rename(to))
        throw Error(u"无法把 %1 改名为 %2：%3"_s.arg(QDir::toNativeSeparators(from), QDir::toNativeSeparators(to),
                                                file.errorString()));
}

} // namespace cbc
