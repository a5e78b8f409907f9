#include "maintenance/databaserestore.h"
#include "common/fileerrors.h"

#include "common/durablefile.h"
#include "common/error.h"
#include "db/sqlitecontent.h"
#include "db/sqlitefile.h"
#include "maintenance/databaseuselock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace cbc {

namespace {

// The files of one restore, all in the database's folder:
//   main.db.restoring   the copy, read through SQLite and checked, until it takes the database's name;
//   main.db.swap        written once the copy is whole: from then on the restore goes to its end,
//                       at the next start if it is cut short. It names the file that keeps the
//                       database being replaced (main-replaced-YYYYMMDD-HHMMSS.db).
// The swap moves the replaced database's log (-wal) first, then the database, then the copy into
// place, so a log never meets a database it does not belong to, and main.db is at every moment the
// old database whole, missing only between two renames the next start completes, or the new one.
struct RestoreFiles
{
    explicit RestoreFiles(const QString &database)
        : database(database)
        , incoming(database + u".restoring"_s)
        , swapNote(database + u".swap"_s)
    {
    }
    QString database;
    QString incoming;
    QString swapNote;
};

bool exists(const QString &file)
{
    return QFileInfo::exists(file);
}

QString keptName(const QString &databaseFile, const QDateTime &now)
{
    const QDir dir = QFileInfo(databaseFile).dir();
    QString kept = dir.filePath(u"main-replaced-%1.db"_s.arg(now.toString(u"yyyyMMdd-HHmmss"_s)));
    for (int n = 2; exists(kept) || exists(kept + u"-wal"_s); ++n)
        kept = dir.filePath(u"main-replaced-%1-%2.db"_s.arg(now.toString(u"yyyyMMdd-HHmmss"_s)).arg(n));
    return kept;
}

// What a connection that checked the copy may have left beside it (SQLite removes them on close).
void removeSideFiles(const QString &file)
{
    removeDurably(file + u"-wal"_s);
    removeDurably(file + u"-shm"_s);
    removeDurably(file + u"-journal"_s);
}

// The kept file's name, from the swap note; empty when the restore replaced no database.
QString readSwapNote(const QString &swapNote)
{
    QFile note(swapNote);
    if (!note.open(QIODevice::ReadOnly))
        throw Error(u"无法读取 %1：%2"_s.arg(QDir::toNativeSeparators(swapNote), fileErrorText(note)));
    const QString name = QString::fromUtf8(note.readAll()).trimmed();
    if (name.contains(u'/') || name.contains(u'\\') || name == u".."_s)
        throw Error(u"%1 的内容不对：%2"_s.arg(QDir::toNativeSeparators(swapNote), name));
    return name.isEmpty() ? QString() : QFileInfo(swapNote).dir().filePath(name);
}

// Every step looks at what is there, so running it again after a cut at any point goes on from there.
void completeSwap(const RestoreFiles &files, const QString &kept)
{
    if (exists(files.incoming)) {
        removeSideFiles(files.incoming);
        if (!kept.isEmpty()) {
            if (exists(files.database + u"-wal"_s))
                renameDurably(files.database + u"-wal"_s, kept + u"-wal"_s);
            removeDurably(files.database + u"-shm"_s);
            if (exists(files.database)) {
                if (exists(kept))
                    throw Error(u"不能恢复：%1 已存在"_s.arg(QDir::toNativeSeparators(kept)));
                renameDurably(files.database, kept);
            }
        }
        removeDurably(files.database + u"-shm"_s);
        if (exists(files.database))
            throw Error(u"不能恢复：%1 已存在"_s.arg(QDir::toNativeSeparators(files.database)));
        renameDurably(files.incoming, files.database);
    } else if (!exists(files.database) && !kept.isEmpty() && exists(kept)) {
        // Neither the copy nor the database: the kept database goes back rather than none being there.
        renameDurably(kept, files.database);
        if (exists(kept + u"-wal"_s))
            renameDurably(kept + u"-wal"_s, files.database + u"-wal"_s);
    }
    removeDurably(files.swapNote);
}

// Under the exclusive lock: a swap that was cut short goes to its end; a copy that never reached the
// swap goes.
void settleInterruptedRestore(const RestoreFiles &files)
{
    if (exists(files.swapNote)) {
        completeSwap(files, readSwapNote(files.swapNote));
        return;
    }
    if (exists(files.incoming)) {
        removeDurably(files.incoming);
        removeSideFiles(files.incoming);
    }
}

std::unique_ptr<DatabaseUseLock> lockForRestore(const QString &databaseFile)
{
    auto lock = DatabaseUseLock::tryAcquire(databaseFile, DatabaseUseLock::Mode::Exclusive);
    if (!lock)
        throw Error(u"工作站正在使用数据库 %1，请先关闭工作站（以及 cbcdesk receive）再恢复"_s.arg(
            QDir::toNativeSeparators(databaseFile)));
    return lock;
}

// The copy itself must be a plain file outside the database's folder: the folder's own files are
// the database, its log, the kept databases and what a restore is working on.
void refuseAsCopy(const QString &copyFile, const QString &databaseFile)
{
    const QFileInfo copy(copyFile);
    if (copy.isSymLink())
        throw Error(u"不能恢复：%1 是符号链接，请指定备份文件本身"_s.arg(QDir::toNativeSeparators(copyFile)));
    if (!copy.isFile())
        throw Error(u"文件不存在：%1"_s.arg(QDir::toNativeSeparators(copyFile)));
    const QString folder = QFileInfo(QFileInfo(databaseFile).absolutePath()).canonicalFilePath();
    if (copy.canonicalPath() == folder)
        throw Error(u"不能恢复数据库文件夹 %1 中的文件 %2：请先把它复制到别处"_s.arg(
            QDir::toNativeSeparators(folder), copy.fileName()));
}

// Reads the copy through SQLite into `incoming` (what the copy's log holds included) and checks it
// as it will stand: whole, ours, nothing our schema does not make, the reference ranges usable.
void bringInCopy(const QString &copyFile, const QString &incoming)
{
    try {
        copyDatabaseInto(copyFile, incoming);
        syncToDisk(incoming);
        verifyWholeDatabase(incoming);
        const QStringList foreign = foreignSchemaObjects(incoming);
        if (!foreign.isEmpty())
            throw Error(u"%1 含有本程序没有建立的对象（可能删除或改写数据）：%2"_s.arg(
                QDir::toNativeSeparators(copyFile), foreign.join(u", "_s)));
        if (const QString problem = rangeRowsProblem(incoming); !problem.isEmpty())
            throw Error(problem);
    } catch (const Error &e) {
        QFile::remove(incoming);
        removeSideFiles(incoming);
        throw Error(u"不能恢复：%1"_s.arg(e.text()));
    }
}

} // namespace

void finishInterruptedRestore(const QString &databaseFile)
{
    const RestoreFiles files(databaseFile);
    if (!exists(files.swapNote) && !exists(files.incoming))
        return;
    // A restore that is running holds the lock; so do the workstations, which came after this was done.
    const auto lock = DatabaseUseLock::tryAcquire(databaseFile, DatabaseUseLock::Mode::Exclusive);
    if (lock)
        settleInterruptedRestore(files);
}

QString restoreDatabase(const DataFolder &folder, const QString &copyFile, const QDateTime &now)
{
    const RestoreFiles files(folder.databaseFile());
    const QString databaseFolder = QFileInfo(files.database).absolutePath();
    if (!QDir().mkpath(databaseFolder))
        throw Error(u"无法创建文件夹 %1"_s.arg(QDir::toNativeSeparators(databaseFolder)));
    refuseAsCopy(copyFile, files.database);
    const auto lock = lockForRestore(files.database);
    settleInterruptedRestore(files);

    bringInCopy(copyFile, files.incoming);

    QString kept;
    if (exists(files.database)) {
        // Best done now; a log that will not fold moves along with the database it belongs to.
        foldLogIntoFile(files.database);
        kept = keptName(files.database, now);
    }
    try {
        writeFileDurably(files.swapNote, QFileInfo(kept).fileName().toUtf8());
    } catch (const Error &) {
        QFile::remove(files.incoming);
        throw;
    }
    completeSwap(files, kept);
    return kept;
}

} // namespace cbc
