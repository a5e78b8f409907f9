#pragma once

#include <QString>
#include <memory>

namespace cbc {

// Tells a restore that a workstation has the database open. Every workstation holds a shared lock
// on <database>.inuse while it runs; a restore needs the exclusive lock, so it cannot start while a
// workstation runs, and no workstation starts while a restore runs. The operating system drops the
// lock when a process ends, however it ends.
class DatabaseUseLock
{
public:
    enum class Mode { Shared, Exclusive };

    // The lock, or nothing when another process holds it in a way that excludes this mode.
    // Throws cbc::Error when the lock file cannot be made.
    static std::unique_ptr<DatabaseUseLock> tryAcquire(const QString &databaseFile, Mode mode);
    ~DatabaseUseLock();
    DatabaseUseLock(const DatabaseUseLock &) = delete;
    DatabaseUseLock &operator=(const DatabaseUseLock &) = delete;

private:
    explicit DatabaseUseLock(qintptr handle) : m_handle(handle) {}
    qintptr m_handle;
};

} // namespace cbc
