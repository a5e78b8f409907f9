/*
 * Takes the database's in-use lock on a sibling file named after the database with ".inuse" added,
 * using LockFileEx on Windows and flock elsewhere, and neither call waits. The lock file is
 * created when absent and is not deleted here. Only the lock held through the open handle counts.
 * The object owns that handle, and the destructor closing it is what releases the lock.
 */
#include "maintenance/databaseuselock.h"

#include "common/error.h"
#include "common/fileerrors.h"

#include <QDir>
#include <QFile>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace cbc {

std::unique_ptr<DatabaseUseLock> DatabaseUseLock::tryAcquire(const QString &databaseFile, Mode mode)
{
    const QString lockFile = databaseFile + u".inuse"_s;
#ifdef Q_OS_WIN
    HANDLE handle = CreateFileW(reinterpret_cast<LPCWSTR>(lockFile.utf16()), GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        throw Error(u"无法建立文件 %1"_s.arg(QDir::toNativeSeparators(lockFile)));
    OVERLAPPED overlapped{};
    // LOCKFILE_FAIL_IMMEDIATELY makes a conflicting lock return at once. Without
    // LOCKFILE_EXCLUSIVE_LOCK, LockFileEx takes a shared lock.
    const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (mode == Mode::Exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
    // Locks one byte at offset 0. Every caller locks that same byte, so shared and exclusive
    // holders conflict. Any failure of the call returns nullptr after the handle is closed.
    if (!LockFileEx(handle, flags, 0, 1, 0, &overlapped)) {
        CloseHandle(handle);
        return nullptr;
    }
    return std::unique_ptr<DatabaseUseLock>(new DatabaseUseLock(reinterpret_cast<qintptr>(handle)));
#else
    // O_CLOEXEC keeps a child process from inheriting the descriptor, and with it the lock.
    const int fd = ::open(QFile::encodeName(lockFile).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        throw Error(u"无法建立文件 %1：%2"_s.arg(QDir::toNativeSeparators(lockFile), systemErrorText(errno)));
    // LOCK_NB makes a conflicting lock fail at once instead of waiting.
    if (::flock(fd, (mode == Mode::Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<DatabaseUseLock>(new DatabaseUseLock(fd));
#endif
}

// Closing the handle or descriptor releases the lock; the lock file itself stays on disk.
DatabaseUseLock::~DatabaseUseLock()
{
#ifdef Q_OS_WIN
    CloseHandle(reinterpret_cast<HANDLE>(m_handle));
#else
    ::close(int(m_handle));
#endif
}

} // namespace cbc
