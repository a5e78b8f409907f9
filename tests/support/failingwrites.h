#pragma once

#include "common/fileerrors.h"
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

// Ways the writing of one file fails, to check that the failure is reported with the system's reason
// and leaves the file, and its folder, as they were.
namespace failingwrites {

enum class Fault {
    DiskFull,      // the name is a device like /dev/full, which answers every write with ENOSPC
    NameIsAFolder, // a folder stands where the file belongs
    FileTooLarge   // the process may not write a file past a few bytes (a quota, a full volume)
};

inline QString reasonOf(Fault fault)
{
    switch (fault) {
    case Fault::DiskFull:
        return cbc::systemErrorText(ENOSPC);
    case Fault::NameIsAFolder:
        return cbc::systemErrorText(EISDIR);
    case Fault::FileTooLarge:
        break;
    }
    return cbc::systemErrorText(EFBIG);
}

// A full disk is a device node of its own made in the test's folder, never a link to /dev/full: a
// writer that renames over what a name leads to would otherwise replace /dev/full itself.
inline bool makeFullDevice(const QString &path)
{
    return ::mknod(QFile::encodeName(path).constData(), S_IFCHR | 0666, makedev(1, 7)) == 0;
}

// Whether this system lets a test make such a device and write to it (root, a folder not mounted nodev).
inline bool fullDeviceAvailable()
{
    static const bool available = [] {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("full"));
        if (!makeFullDevice(path))
            return false;
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        const bool full = ::write(fd, "x", 1) < 0 && errno == ENOSPC;
        ::close(fd);
        return full;
    }();
    return available;
}

// The column "fault"; the full disk only where a test can make one.
inline void addRows()
{
    QTest::addColumn<Fault>("fault");
    if (fullDeviceAvailable())
        QTest::newRow("disk full") << Fault::DiskFull;
    QTest::newRow("name is a folder") << Fault::NameIsAFolder;
    QTest::newRow("file too large") << Fault::FileTooLarge;
}

// Sets the fault up at `path` for its lifetime. A file too large finds an earlier file of a few bytes
// there, which a failed write must leave as it was.
class FaultAt
{
public:
    static constexpr rlim_t kLargestFile = 16;

    FaultAt(Fault fault, const QString &path)
        : m_fault(fault)
        , m_path(path)
    {
        switch (fault) {
        case Fault::DiskFull:
            makeFullDevice(path);
            break;
        case Fault::NameIsAFolder:
            QDir().mkpath(path);
            break;
        case Fault::FileTooLarge: {
            QFile file(path);
            if (file.open(QIODevice::WriteOnly))
                file.write(earlier());
            file.close();
            getrlimit(RLIMIT_FSIZE, &m_limit);
            rlimit small = m_limit;
            small.rlim_cur = kLargestFile;
            m_oldSignal = std::signal(SIGXFSZ, SIG_IGN); // the write fails with EFBIG instead
            setrlimit(RLIMIT_FSIZE, &small);
            break;
        }
        }
    }

    ~FaultAt()
    {
        if (m_fault == Fault::FileTooLarge) {
            setrlimit(RLIMIT_FSIZE, &m_limit);
            std::signal(SIGXFSZ, m_oldSignal);
        }
    }

    FaultAt(const FaultAt &) = delete;
    FaultAt &operator=(const FaultAt &) = delete;

    static QByteArray earlier() { return QByteArrayLiteral("earlier"); }

    // What a failed write must leave: the same thing under the name, and no temporary file beside it.
    bool leftAsItWas() const
    {
        const QFileInfo info(m_path);
        const QStringList beside = info.absoluteDir().entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        for (const QString &name : beside) {
            if (name != info.fileName() && name.contains(info.fileName()))
                return false;
        }
        switch (m_fault) {
        case Fault::DiskFull: {
            struct stat status {};
            return ::stat(QFile::encodeName(m_path).constData(), &status) == 0 && S_ISCHR(status.st_mode);
        }
        case Fault::NameIsAFolder:
            return info.isDir();
        case Fault::FileTooLarge:
            break;
        }
        QFile file(m_path);
        return file.open(QIODevice::ReadOnly) && file.readAll() == earlier();
    }

private:
    Fault m_fault;
    QString m_path;
    rlimit m_limit{};
    void (*m_oldSignal)(int) = SIG_DFL;
};

} // namespace failingwrites

Q_DECLARE_METATYPE(failingwrites::Fault)
