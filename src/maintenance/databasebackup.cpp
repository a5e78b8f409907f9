#include "maintenance/databasebackup.h"
#include "common/fileerrors.h"

#include "common/error.h"
#include "db/sqlitecontent.h"
#include "db/sqlitefile.h"
#include "db/stoprequest.h"
#include "maintenance/backupnames.h"
#include "maintenance/databaseuselock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

using namespace Qt::StringLiterals;

namespace cbc {

namespace {

// Beside each copy: which database it is a copy of, so that a folder that receives the copies of
// several databases thins each one's copies only.
QString sourceTagFile(const QString &copyFile)
{
    return copyFile + u".source"_s;
}

QByteArray sourceTagOf(const QString &databaseFile)
{
    const QFileInfo info(databaseFile);
    const QString path = info.canonicalFilePath().isEmpty() ? info.absoluteFilePath() : info.canonicalFilePath();
    return (QSysInfo::machineHostName() + u'\n' + path + u'\n').toUtf8();
}

QByteArray readTag(const QString &tagFile)
{
    QFile file(tagFile);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(64 * 1024);
}

void makeFolder(const QString &folder)
{
    if (!QDir().mkpath(folder))
        throw Error(u"无法创建备份文件夹 %1"_s.arg(QDir::toNativeSeparators(folder)));
}

// One backup at a time writes into a folder. Whatever part files the folder holds when the lock is
// had are what killed backups left; they go.
std::unique_ptr<DatabaseUseLock> lockFolder(const QString &folder)
{
    auto lock = DatabaseUseLock::tryAcquire(QDir(folder).filePath(u".backup"_s), DatabaseUseLock::Mode::Exclusive);
    if (!lock)
        throw Error(u"另一个备份正在写入 %1，请等它完成后再备份"_s.arg(QDir::toNativeSeparators(folder)));
    for (const QString &name : leftoverPartFiles(folder))
        QFile::remove(QDir(folder).filePath(name));
    return lock;
}

// The part file and what SQLite kept beside it while writing it.
void removePartFile(const QString &partFile)
{
    for (const QString &suffix : {u""_s, u"-journal"_s, u"-wal"_s, u"-shm"_s})
        QFile::remove(partFile + suffix);
}

void throwIfStopped(const StopRequest *stop)
{
    if (stop && stop->isRequested())
        throw Error(u"备份已中止"_s);
}

// QFile::copy a piece at a time, so that a stop request ends it within one piece.
void copyFileStoppably(const QString &from, const QString &to, const QString &folder, const StopRequest *stop)
{
    QFile source(from), target(to);
    const auto fail = [&](const QFile &file) {
        throw Error(u"无法复制到 %1：%2"_s.arg(QDir::toNativeSeparators(folder), fileErrorText(file)));
    };
    if (!source.open(QIODevice::ReadOnly))
        fail(source);
    if (!target.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        fail(target);
    constexpr qint64 kPiece = 4 * 1024 * 1024;
    for (;;) {
        throwIfStopped(stop);
        const QByteArray piece = source.read(kPiece);
        if (piece.isEmpty())
            break;
        if (target.write(piece) != piece.size())
            fail(target);
    }
    if (source.error() != QFileDevice::NoError)
        fail(source);
    if (!target.flush())
        fail(target);
}

// The part file is checked, flushed and only then given its final name, so a copy under a final name
// is always whole. Whatever fails, the part file goes.
void publish(const QString &partFile, const QString &finalFile, const QByteArray &tag, const StopRequest *stop)
{
    try {
        syncToDisk(partFile);
        verifyWholeDatabase(partFile);
        throwIfStopped(stop);
        if (QFileInfo::exists(finalFile))
            throw Error(u"备份文件已存在：%1"_s.arg(QDir::toNativeSeparators(finalFile)));
        // The tag first: a copy without one is never thinned, a tag without a copy is harmless.
        writeFileDurably(sourceTagFile(finalFile), tag);
        renameFile(partFile, finalFile);
        syncToDisk(QFileInfo(finalFile).absolutePath());
    } catch (...) {
        removePartFile(partFile);
        throw;
    }
}

// Thins the copies of the folder that carry `tag`; copies of other databases, and copies without a
// tag (taken before copies had one), stay.
Thinning thinCopiesOf(const QString &folder, const QByteArray &tag, const QDateTime &now, const QString &justMade)
{
    QStringList ours;
    for (const QString &name : backupsIn(folder)) {
        if (readTag(sourceTagFile(QDir(folder).filePath(name))) == tag)
            ours << name;
    }
    Thinning thinning = thinBackups(ours, now, QFileInfo(justMade).fileName());
    for (const QString &name : std::as_const(thinning.thinned)) {
        QFile::remove(QDir(folder).filePath(name));
        QFile::remove(sourceTagFile(QDir(folder).filePath(name)));
    }
    return thinning;
}

} // namespace

BackupPlan planBackup(const QString &databaseFile, const QString &folder, const QDateTime &now)
{
    BackupPlan plan;
    plan.databaseFile = databaseFile;
    plan.folder = folder;
    plan.now = now;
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

Thinning takeBackup(const BackupPlan &plan, StopRequest *stop)
{
    if (!QFileInfo::exists(plan.databaseFile))
        throw Error(u"数据库文件不存在：%1"_s.arg(QDir::toNativeSeparators(plan.databaseFile)));
    makeFolder(plan.folder);
    const auto lock = lockFolder(plan.folder);
    const StopRequest::Watch watch(stop);
    try {
        throwIfStopped(stop);
        copyDatabaseInto(plan.databaseFile, plan.partFile);
        // A result set that an import has begun and not completed (its row, stored first, without
        // sample id, date or items) is in the snapshot when the copy is taken between the import's
        // first and last stage. It is left out of the copy: the sample is safe in the live database
        // and in its pending capture, and a copy restored later holds only whole result sets.
        removeUnfinishedResultSets(plan.partFile);
        throwIfStopped(stop);
    } catch (const Error &e) {
        removePartFile(plan.partFile);
        throw Error(u"备份失败：%1"_s.arg(e.text()));
    }
    const QByteArray tag = sourceTagOf(plan.databaseFile);
    publish(plan.partFile, plan.finalFile, tag, stop);
    return thinCopiesOf(plan.folder, tag, plan.now, plan.finalFile);
}

QString copyBackup(const QString &backupFile, const QString &folder, StopRequest *stop)
{
    // Never made: a missing folder is a drive that is not there, and a folder made in its place
    // would put the second copy on the same disk as the first, under a name that says otherwise.
    if (!QFileInfo(folder).isDir())
        throw Error(u"文件夹 %1 不存在（U盘、移动硬盘或网络盘是否已连接？）"_s.arg(QDir::toNativeSeparators(folder)));
    const auto lock = lockFolder(folder);
    const StopRequest::Watch watch(stop);
    const QString finalFile = QDir(folder).filePath(QFileInfo(backupFile).fileName());
    const QString partFile = finalFile + u".part"_s;
    try {
        copyFileStoppably(backupFile, partFile, folder, stop);
    } catch (...) {
        removePartFile(partFile);
        throw;
    }
    const QByteArray tag = readTag(sourceTagFile(backupFile));
    publish(partFile, finalFile, tag, stop);
    if (!tag.isEmpty())
        thinCopiesOf(folder, tag, QDateTime::currentDateTime(), finalFile);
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

QStringList leftoverPartFiles(const QString &folder)
{
    // The part file, and the journal, log and shared memory SQLite keeps beside it while it writes.
    return QDir(folder).entryList({u"main-*.db.part"_s, u"main-*.db.part-*"_s}, QDir::Files | QDir::Hidden, QDir::Name);
}

QStringList leftoverPartFilesOfStoppedBackups(const QString &folder)
{
    if (!QFileInfo(folder).isDir())
        return {};
    const QStringList left = leftoverPartFiles(folder);
    if (left.isEmpty())
        return {};
    // A backup that is running holds the folder: its part file is no leftover.
    if (!DatabaseUseLock::tryAcquire(QDir(folder).filePath(u".backup"_s), DatabaseUseLock::Mode::Exclusive))
        return {};
    return left;
}

} // namespace cbc
