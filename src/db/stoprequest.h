#pragma once

#include <QList>
#include <atomic>
#include <mutex>

namespace cbc {

// Stops the SQLite file steps a worker thread is taking (the daily backup the window gives up at
// exit). While a StopRequest::Watch lives on a thread, every ScopedSqliteConnection that thread opens
// obeys the request: a statement running when it comes fails at once with the database's
// "interrupted", and so does every later one. The steps that copy files themselves ask isRequested().
class StopRequest
{
public:
    StopRequest() = default;
    StopRequest(const StopRequest &) = delete;
    StopRequest &operator=(const StopRequest &) = delete;

    // From any thread; lasts.
    void request();
    bool isRequested() const { return m_requested.load(); }

    // For the length of a scope, the request the file connections of this thread obey; none when
    // `request` is null.
    class Watch
    {
    public:
        explicit Watch(StopRequest *request);
        ~Watch();
        Watch(const Watch &) = delete;
        Watch &operator=(const Watch &) = delete;

    private:
        StopRequest *m_previous;
    };
    static StopRequest *watchedOnThisThread();

    // A connection of the watching thread, between its opening and its closing (sqlite3 *).
    void attach(void *sqliteHandle);
    void detach(void *sqliteHandle);

private:
    std::atomic<bool> m_requested{false};
    std::mutex m_mutex;
    QList<void *> m_handles;
};

} // namespace cbc
