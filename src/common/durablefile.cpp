/*
 * Writes, renames and removes files so the result survives a crash. On POSIX the content goes to a
 * hidden ".name.part" file beside the target, with each write, the fsync and the final size
 * checked; it is then renamed over the target and the folder is fsynced so the new name lasts too.
 * Descriptor closes raw descriptors on every way out. writeAll creates, truncates, syncs and
 * checks the size, while writeToDevice only writes to an existing device. On Windows the same
 * functions use QSaveFile, QFile and _commit instead. Every failure becomes a cbc::Error with the
 * native path and a Chinese reason.
 */
#include "common/durablefile.h"
#include "common/fileerrors.h"

#include "common/error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <utility>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <QSaveFile>
#include <io.h>
#endif

using namespace Qt::StringLiterals;

namespace cbc {

namespace {

Error fileError(const QString &path, const QString &reason)
{
    return Error(u"%1：%2"_s.arg(QDir::toNativeSeparators(path), reason));
}

#ifdef Q_OS_UNIX

QString systemReason(int error)
{
    return systemErrorText(error);
}

// Closes the descriptor on every path out.
class Descriptor
{
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return m_fd; }
    // Closing reports the last write error on some file systems (NFS, CIFS).
    int close() { return ::close(std::exchange(m_fd, -1)); }

private:
    int m_fd;
};

void syncFolderOf(const QString &path)
{
    syncToDisk(QFileInfo(path).absolutePath());
}

// Writes `path`; errors name `shownPath`, the name the file is meant to have.
void writeAll(const QString &path, const QString &shownPath, const QByteArray &bytes)
{
    const QByteArray name = QFile::encodeName(path);
    // The 0644 mode is narrowed further by the process umask, giving 0600 once
    // keepWrittenFilesPrivate has set 077.
    Descriptor file(::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (file.get() < 0)
        throw fileError(shownPath, systemReason(errno));
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(file.get(), bytes.constData() + done, size_t(bytes.size() - done));
        // A write interrupted by a signal is retried without moving the offset.
        if (n < 0 && errno == EINTR)
            continue;
        // A write that moves zero bytes would loop forever, so it is reported as a full disk.
        if (n <= 0)
            throw fileError(shownPath, systemReason(n < 0 ? errno : ENOSPC));
        done += n;
    }
    if (::fsync(file.get()) != 0)
        throw fileError(shownPath, systemReason(errno));
    // The size the file system now records is compared with the bytes handed over, which catches a
    // partial file left on the disk.
    struct stat info {};
    if (::fstat(file.get(), &info) != 0)
        throw fileError(shownPath, systemReason(errno));
    if (info.st_size != bytes.size())
        throw fileError(shownPath, u"文件只写入了 %1 字节，应为 %2 字节"_s.arg(qint64(info.st_size)).arg(bytes.size()));
    // The explicit close lets its error be reported; closing in the Descriptor destructor would
    // discard it.
    if (file.close() != 0)
        throw fileError(shownPath, systemReason(errno));
}

void writeToDevice(const QString &path, const QByteArray &bytes)
{
    // There is no O_CREAT or O_TRUNC here: the device or pipe must already exist and cannot be
    // truncated.
    Descriptor file(::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC));
    if (file.get() < 0)
        throw fileError(path, systemReason(errno));
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(file.get(), bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw fileError(path, systemReason(n < 0 ? errno : ENOSPC));
        done += n;
    }
    if (file.close() != 0)
        throw fileError(path, systemReason(errno));
}

#endif

} // namespace

void syncToDisk(const QString &path)
{
#ifdef Q_OS_WIN
    if (QFileInfo(path).isDir())
        return; // Windows keeps folder entries itself
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite) || _commit(f.handle()) != 0)
        throw Error(u"无法写入磁盘：%1"_s.arg(QDir::toNativeSeparators(path)));
#else
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw Error(u"无法打开 %1：%2"_s.arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(strerror(errno))));
    const int result = ::fsync(fd);
    // errno is saved before close, which may overwrite it.
    const int error = errno;
    ::close(fd);
    if (result != 0)
        throw Error(u"无法写入磁盘：%1：%2"_s.arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(strerror(error))));
#endif
}

void writeFileDurably(const QString &path, const QByteArray &bytes)
{
#ifdef Q_OS_UNIX
    const QFileInfo target(path);
    struct stat existing {};
    // Only an existing entry that is neither a regular file nor a folder is written directly. A
    // path that does not exist fails stat and goes through the temporary file.
    if (::stat(QFile::encodeName(path).constData(), &existing) == 0 && !S_ISREG(existing.st_mode)
        && !S_ISDIR(existing.st_mode)) {
        // A device or a pipe named as the file is written itself, never renamed over; every write is
        // still checked.
        writeToDevice(path, bytes);
        return;
    }
    // The temporary stays in the same folder so the rename stays within one file system, and the
    // leading dot hides it. For example, /data/a.db is first written as /data/.a.db.part.
    const QString temporary = target.absoluteDir().filePath(u"."_s + target.fileName() + u".part"_s);
    try {
        writeAll(temporary, path, bytes);
        // On any failure the temporary is unlinked so no partial file lingers. The target has not
        // been replaced, because the rename either has not run or has failed.
        if (::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) != 0)
            throw fileError(path, systemReason(errno));
    } catch (const Error &) {
        ::unlink(QFile::encodeName(temporary).constData());
        throw;
    }
    // Syncing the folder after the rename puts the new directory entry on the disk, not only the
    // content.
    syncFolderOf(path);
#else
    // QSaveFile writes under a temporary name, flushes to the disk and renames at commit.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw fileError(path, fileErrorText(file));
    // The committed size is checked again, as the POSIX path does with fstat.
    if (QFileInfo(path).size() != bytes.size())
        throw fileError(path, u"文件大小与数据不符"_s);
#endif
}

void renameDurably(const QString &from, const QString &to)
{
#ifdef Q_OS_UNIX
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        throw fileError(from, systemReason(errno));
    syncFolderOf(to);
#else
    // The target is removed first because QFile::rename does not replace an existing file.
    QFile::remove(to);
    QFile file(from);
    if (!file.rename(to))
        throw fileError(from, fileErrorText(file));
#endif
}

void removeDurably(const QString &path)
{
#ifdef Q_OS_UNIX
    if (::unlink(QFile::encodeName(path).constData()) != 0) {
        // A file that is already gone counts as removed, so a removal can be repeated.
        if (errno == ENOENT)
            return;
        throw fileError(path, systemReason(errno));
    }
    syncFolderOf(path);
#else
    QFile file(path);
    if (file.exists() && !file.remove())
        throw fileError(path, fileErrorText(file));
#endif
}

} // namespace cbc
