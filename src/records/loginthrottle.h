#pragma once

#include <QHash>
#include <QString>
#include <functional>

namespace cbc {

// Slows down guessing: after five wrong passwords in a row for one name, that name waits 30 seconds
// before the next try, and again after every further wrong one. Kept in memory for the life of the
// process: a restart of the program starts the count afresh.
class LoginThrottle
{
public:
    // Milliseconds on a clock that only moves forward.
    using Clock = std::function<qint64()>;
    static constexpr int kFailuresBeforeWait = 5;
    static constexpr int kWaitSeconds = 30;

    explicit LoginThrottle(Clock clock = {});

    // Whole seconds (rounded up) the name must still wait; 0 when it may try now.
    int secondsToWait(const QString &name) const;
    // Returns the seconds the name must now wait (0 while it may go on trying).
    int recordFailure(const QString &name);
    void recordSuccess(const QString &name);

private:
    struct Failures
    {
        int inARow = 0;
        qint64 waitUntil = 0;
    };
    Clock m_clock;
    QHash<QString, Failures> m_failures;
};

} // namespace cbc
