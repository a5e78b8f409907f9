/*
 * Event-loop and caller-driven versions of the one-second stage timer; the second runs its handler
 * only when advanceTo passes a due tick.
 */
#include "link/stagetimer.h"

namespace cbc {

QtStageTimer::QtStageTimer()
{
    m_timer.setInterval(kPeriodMs);
    m_clock.start();
}

void QtStageTimer::setTickHandler(std::function<void()> handler)
{
    // Drops every earlier handler, so only the newest one runs on each tick.
    QObject::disconnect(&m_timer, &QTimer::timeout, nullptr, nullptr);
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, std::move(handler));
}

void QtStageTimer::start()
{
    // QTimer::start() would restart the period.
    if (!m_timer.isActive())
        m_timer.start();
}

void QtStageTimer::stop()
{
    m_timer.stop();
}

bool QtStageTimer::isActive() const
{
    return m_timer.isActive();
}

void VirtualStageTimer::setTickHandler(std::function<void()> handler)
{
    m_tick = std::move(handler);
}

void VirtualStageTimer::start()
{
    if (m_active)
        return;
    m_active = true;
    m_nextTick = m_now + kPeriodMs;
}

void VirtualStageTimer::stop()
{
    m_active = false;
}

void VirtualStageTimer::advanceTo(qint64 ms)
{
    // Started at 0 and advanced to 2500, the handler runs with now() at 1000, then at 2000, and
    // the clock ends at 2500.
    while (m_active && m_nextTick <= ms) {
        m_now = m_nextTick;
        m_nextTick += kPeriodMs;
        if (m_tick)
            m_tick();
    }
    if (ms > m_now)
        m_now = ms;
}

} // namespace cbc
