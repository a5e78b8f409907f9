#include "db/stoprequest.h"

#include <sqlite3.h>

namespace cbc {

namespace {

thread_local StopRequest *watched = nullptr;

// Asked by SQLite every few hundred steps of a statement: a non-zero answer ends it as interrupted.
// It catches a request that came between two statements, which sqlite3_interrupt alone would miss.
int stopWhenRequested(void *request)
{
    return static_cast<const StopRequest *>(request)->isRequested() ? 1 : 0;
}

constexpr int kStepsBetweenQuestions = 1000;

} // namespace

void StopRequest::request()
{
    m_requested.store(true);
    const std::lock_guard lock(m_mutex);
    for (void *handle : std::as_const(m_handles))
        sqlite3_interrupt(static_cast<sqlite3 *>(handle));
}

StopRequest::Watch::Watch(StopRequest *request)
    : m_previous(watched)
{
    watched = request;
}

StopRequest::Watch::~Watch()
{
    watched = m_previous;
}

StopRequest *StopRequest::watchedOnThisThread()
{
    return watched;
}

void StopRequest::attach(void *sqliteHandle)
{
    sqlite3_progress_handler(static_cast<sqlite3 *>(sqliteHandle), kStepsBetweenQuestions, stopWhenRequested, this);
    const std::lock_guard lock(m_mutex);
    m_handles.append(sqliteHandle);
}

void StopRequest::detach(void *sqliteHandle)
{
    {
        const std::lock_guard lock(m_mutex);
        m_handles.removeAll(sqliteHandle);
    }
    sqlite3_progress_handler(static_cast<sqlite3 *>(sqliteHandle), 0, nullptr, nullptr);
}

} // namespace cbc
