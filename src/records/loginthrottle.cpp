/*
 * Counts wrong passwords per name against a millisecond clock, which callers can pass in. The
 * default clock is one elapsed timer shared by the whole process.
 */
#include "records/loginthrottle.h"

#include <QElapsedTimer>

namespace cbc {

LoginThrottle::LoginThrottle(Clock clock)
    : m_clock(std::move(clock))
{
    if (!m_clock) {
        m_clock = [] {
            // The static timer starts at the first reading of the default clock and is shared by
            // every throttle that uses it.
            static QElapsedTimer started = [] {
                QElapsedTimer timer;
                timer.start();
                return timer;
            }();
            return started.elapsed();
        };
    }
}

int LoginThrottle::secondsToWait(const QString &name) const
{
    const auto found = m_failures.constFind(name);
    if (found == m_failures.constEnd())
        return 0;
    const qint64 left = found->waitUntil - m_clock();
    // Rounds up: 1 ms left gives 1, 1001 ms gives 2, and 30000 ms gives 30.
    return left > 0 ? int((left + 999) / 1000) : 0;
}

int LoginThrottle::recordFailure(const QString &name)
{
    Failures &failures = m_failures[name];
    // The count is never reset by a wait, so the 4th failure gives 0, the 5th gives 30, and the
    // 6th gives 30 again, counted from now.
    if (++failures.inARow < kFailuresBeforeWait)
        return 0;
    failures.waitUntil = m_clock() + qint64(kWaitSeconds) * 1000;
    return kWaitSeconds;
}

void LoginThrottle::recordSuccess(const QString &name)
{
    // A success forgets the name completely, count and wait alike.
    m_failures.remove(name);
}

} // namespace cbc
