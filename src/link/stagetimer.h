#pragma once

#include <QObject>
#include <QElapsedTimer>
#include <QTimer>
#include <functional>

namespace cbc {

// The one-second timer that runs the import stages. Starting a running timer changes nothing: it
// keeps its period, so a second trigger may be followed by a tick in less than a second.
class StageTimer
{
public:
    static constexpr int kPeriodMs = 1000;

    virtual ~StageTimer() = default;
    virtual void setTickHandler(std::function<void()> handler) = 0;
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
    // Milliseconds on the timer's clock.
    virtual qint64 now() const = 0;
};

// Ticks on the event loop.
class QtStageTimer : public StageTimer
{
public:
    QtStageTimer();
    void setTickHandler(std::function<void()> handler) override;
    void start() override;
    void stop() override;
    bool isActive() const override;
    qint64 now() const override { return m_clock.elapsed(); }
    int remainingTime() const { return m_timer.remainingTime(); }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
};

// Ticks on a clock that the caller moves forward, so that nothing waits in real time.
class VirtualStageTimer : public StageTimer
{
public:
    void setTickHandler(std::function<void()> handler) override;
    void start() override;
    void stop() override;
    bool isActive() const override { return m_active; }

    // Moves the clock to `ms`, ticking at every period that falls due on the way.
    void advanceTo(qint64 ms);
    qint64 now() const override { return m_now; }

private:
    std::function<void()> m_tick;
    bool m_active = false;
    qint64 m_now = 0;
    qint64 m_nextTick = 0;
};

} // namespace cbc
