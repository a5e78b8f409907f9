#include "maintenance/databaserestore.h"

#include "common/error.h"
#include "db/databasefiles.h"
#include "maintenance/databaseuselock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace cbc {

namespace {

// Folds what the write-ahead log holds into the file itself, so the kept database is one file. A
// damaged database may refuse; its -wal file then moves along with it.
void foldLogIntoFile(const QString &databaseFile)
{
    const QString name = u"cbcdesk-restore-checkpoint"_s;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        db.setDatabaseName(databaseFile);
        if (db.open()) {
            QSqlQuery(db).exec(u"PRAGMA wal_checkpoint(TRUNCATE)"_s);
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
}

QString keptName(const QString &databaseFile, const QDateTime &now)
{
    const QDir dir = QFileInfo(databaseFile).dir();
    QString kept = dir.filePath(u"main-replaced-%1.db"_s.arg(now.toString(u"yyyyMMdd-HHmmss"_s)));
    for (int n = 2; QFileInfo::exists(kept); ++n)
        kept = dir.filePath(u"main-replaced-%1-%2.db"_s.arg(now.toString(u"yyyyMMdd-HHmmss"_s)).arg(n));
    return kept;
}

} // namespace

QString restoreDatabase(const DataFolder &folder, const QString &copyFile, const QDateTime &now)
{
    const QString databaseFile = folder.databaseFile();
    if (!QDir().mkpath(QFileInfo(databaseFile).absolutePath()))
        throw Error(u"无法创建文件夹 %1"_s.arg(QDir::toNativeSeparators(QFileInfo(databaseFile).absolutePath())));
    const auto lock = DatabaseUseLock::tryAcquire(databaseFile, DatabaseUseLock::Mode::Exclusive);
    if (!lock)
        throw Error(u"工作站正在使用数据库 %1，请先关闭工作站（以及 cbcdesk receive）再恢复"_s.arg(
            QDir::toNativeSeparators(databaseFile)));

    // The copy is checked as it will stand in the data folder, not only where it came from.
    const QString incoming = databaseFile + u".restoring"_s;
    QFile::remove(incoming);
    {
        QFile source(copyFile);
        if (!QFileInfo(copyFile).isFile())
            throw Error(u"文件不存在：%1"_s.arg(QDir::toNativeSeparators(copyFile)));
        if (!source.copy(incoming))
            throw Error(u"无法复制 %1：%2"_s.arg(QDir::toNativeSeparators(copyFile), source.errorString()));
    }
    try {
        syncToDisk(incoming);
        verifyWholeDatabase(incoming);
    } catch (const Error &e) {
        QFile::remove(incoming);
        throw Error(u"不能恢复：%1"_s.arg(e.text()));
    }

    QString kept;
    if (QFileInfo::exists(databaseFile)) {
        foldLogIntoFile(databaseFile);
        kept = keptName(databaseFile, now);
        try {
            renameFile(databaseFile, kept);
        } catch (...) {
            QFile::remove(incoming);
            throw;
        }
        if (QFileInfo::exists(databaseFile + u"-wal"_s))
            renameFile(databaseFile + u"-wal"_s, kept + u"-wal"_s);
        QFile::remove(databaseFile + u"-shm"_s);
    }
    try {
        renameFile(incoming, databaseFile);
    } catch (...) {
        if (!kept.isEmpty())
            QFile::rename(kept, databaseFile);
        throw;
    }
    syncToDisk(QFileInfo(databaseFile).absolutePath());
    return kept;
}

} // namespace cbc
