#include "maintenance/databasebackup.h"

#include "common/error.h"
#include "maintenance/backupnames.h"
#include "db/databasefiles.h"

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
    static QAtomicInt counter;
    return u"cbcdesk-backup-%1"_s.arg(counter.fetchAndAddRelaxed(1));
}

void makeFolder(const QString &folder)
{
    if (!QDir().mkpath(folder))
        throw Error(u"无法创建备份文件夹 %1"_s.arg(QDir::toNativeSeparators(folder)));
}

// The part file is checked, flushed and only then given its final name, so a copy under a final name
// is always whole. Whatever fails, the part file goes.
void publish(const QString &partFile, const QString &finalFile)
{
    try {
        syncToDisk(partFile);
        verifyWholeDatabase(partFile);
        if (QFileInfo::exists(finalFile))
            throw Error(u"备份文件已存在：%1"_s.arg(QDir::toNativeSeparators(finalFile)));
        renameFile(partFile, finalFile);
        syncToDisk(QFileInfo(finalFile).absolutePath());
    } catch (...) {
        QFile::remove(partFile);
        throw;
    }
}

// Runs one statement on a connection of its own to an SQLite file; returns the database's text when
// it fails. Values are bound, so no path can change the statement.
QString runOnFile(const QString &file, const QString &statement, const QString &boundPath = {})
{
    const QString name = uniqueConnectionName();
    QString failure;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        db.setDatabaseName(file);
        db.setConnectOptions(u"QSQLITE_BUSY_TIMEOUT=5000"_s);
        if (!db.open()) {
            failure = db.lastError().text();
        } else {
            QSqlQuery query(db);
            if (!query.prepare(statement)) {
                failure = query.lastError().text();
            } else {
                if (!boundPath.isNull())
                    query.bindValue(u":file"_s, boundPath);
                if (!query.exec())
                    failure = query.lastError().text();
            }
            query.finish();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return failure;
}

void throwIfFailed(const QString &failure, const QString &partFile)
{
    if (failure.isEmpty())
        return;
    QFile::remove(partFile);
    throw Error(u"备份失败：%1"_s.arg(failure));
}

void vacuumInto(const QString &databaseFile, const QString &partFile)
{
    throwIfFailed(runOnFile(databaseFile, u"VACUUM INTO :file"_s, partFile), partFile);
}

// A result set that an import has begun and not completed (its row, stored first, without sample id,
// date or items) is in the snapshot when the copy is taken between the import's first and last stage.
// It is left out of the copy: the sample is safe in the live database and in its pending capture, and
// a copy restored later holds only whole result sets.
void leaveOutUnfinishedImports(const QString &partFile)
{
    throwIfFailed(runOnFile(partFile, u"DELETE FROM shuju WHERE id2 IS NULL AND riqi IS NULL AND NOT EXISTS "
                                      "(SELECT 1 FROM bl_suju b WHERE b.hao = CAST(shuju.id AS TEXT))"_s),
                  partFile);
}

} // namespace

BackupPlan planBackup(const QString &databaseFile, const QString &folder, const QDateTime &now)
{
    BackupPlan plan;
    plan.databaseFile = databaseFile;
    plan.folder = folder;
    QString name = backupFileName(now);
    // Two copies within one second (a technician running the command twice) keep both.
    for (QDateTime later = now; QFileInfo::exists(QDir(folder).filePath(name));) {
        later = later.addSecs(1);
        name = backupFileName(later);
    }
    plan.finalFile = QDir(folder).filePath(name);
    plan.partFile = plan.finalFile + u".part"_s;
    plan.expectedBytes = QFileInfo(databaseFile).size() + QFileInfo(databaseFile + u"-wal"_s).size();
    return plan;
}

void takeBackup(const BackupPlan &plan)
{
    if (!QFileInfo::exists(plan.databaseFile))
        throw Error(u"数据库文件不存在：%1"_s.arg(QDir::toNativeSeparators(plan.databaseFile)));
    makeFolder(plan.folder);
    QFile::remove(plan.partFile);
    vacuumInto(plan.databaseFile, plan.partFile);
    leaveOutUnfinishedImports(plan.partFile);
    publish(plan.partFile, plan.finalFile);
    thinBackupFolder(plan.folder);
}

QString copyBackup(const QString &backupFile, const QString &folder)
{
    // Never made: a missing folder is a drive that is not there, and a folder made in its place
    // would put the second copy on the same disk as the first, under a name that says otherwise.
    if (!QFileInfo(folder).isDir())
        throw Error(u"文件夹 %1 不存在（U盘、移动硬盘或网络盘是否已连接？）"_s.arg(QDir::toNativeSeparators(folder)));
    const QString finalFile = QDir(folder).filePath(QFileInfo(backupFile).fileName());
    const QString partFile = finalFile + u".part"_s;
    QFile::remove(partFile);
    QFile source(backupFile);
    if (!source.copy(partFile)) {
        QFile::remove(partFile);
        throw Error(u"无法复制到 %1：%2"_s.arg(QDir::toNativeSeparators(folder), source.errorString()));
    }
    publish(partFile, finalFile);
    thinBackupFolder(folder);
    return finalFile;
}

QStringList backupsIn(const QString &folder)
{
    QStringList copies;
    for (const QString &name : QDir(folder).entryList({u"main-*.db"_s}, QDir::Files, QDir::Name)) {
        if (backupTakenAt(name))
            copies << name;
    }
    return copies;
}

QStringList thinBackupFolder(const QString &folder)
{
    const QStringList thinned = backupsToThin(backupsIn(folder));
    for (const QString &name : thinned)
        QFile::remove(QDir(folder).filePath(name));
    return thinned;
}

} // namespace cbc
