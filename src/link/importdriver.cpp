#include "link/importdriver.h"

#include "analyzer/transmission.h"
#include "common/applog.h"
#include "common/error.h"

using namespace Qt::StringLiterals;

namespace cbc {

ImportDriver::ImportDriver(StagedImport &import, std::unique_ptr<StageTimer> timer, QObject *parent)
    : QObject(parent)
    , m_import(import)
    , m_timer(timer ? std::move(timer) : std::make_unique<QtStageTimer>())
{
    m_timer->setTickHandler([this] { tick(); });
}

// The counter and the timer are settled before the import publishes anything: a slot that opens a
// modal box lets further chunks and ticks in.
void ImportDriver::receiveChunk(const QByteArray &chunk)
{
    // The analyzer sends a transmission without a pause: what came before a long silence and is not
    // being imported was cut short and never joins what comes now.
    applog::reception(escapeReceived(chunk));
    const qint64 now = m_timer->now();
    if (m_lastChunkAt >= 0 && now - m_lastChunkAt >= kQuietMs)
        m_import.setAsideUnfinished();
    m_lastChunkAt = now;
    m_chunkSinceTick = true;
    if (const int transmissions = m_import.receive(chunk)) {
        // Stage 0 has cut the running import's transmission whole: its remaining stages run now, so
        // that the new transmission does not push it out.
        runRemainingStages();
        m_stage = 0;
        m_ticksWaited = 0;
        m_lockedSince = -1;
        m_timer->start();
        emit triggered(transmissions);
    }
    m_import.publish();
}

// A stage that fails has ended the import and told the operator: nothing is left to run.
void ImportDriver::runRemainingStages()
{
    try {
        for (; m_stage >= 1 && m_stage <= 4; ++m_stage)
            m_import.runStage(m_stage);
    } catch (const Error &) {
    }
}

void ImportDriver::finishNow()
{
    if (m_timer->isActive()) {
        try {
            if (m_stage == 0) {
                m_import.runStage(0);
                m_stage = 1;
            }
            runRemainingStages();
        } catch (const Error &) {
        }
        m_timer->stop();
        m_stage = 6;
    }
    m_import.publish();
}

// Stage 0 waits while the newest transmission is still arriving: its WBC result section has not ended
// and the line is busy (a chunk since the last tick, or within kBusyLineMs). A tick may come soon after
// the trigger (the timer keeps its period), and a busy line hands on a chunk only every second or so.
bool ImportDriver::stageZeroWaits()
{
    const bool arriving = m_chunkSinceTick || (m_lastChunkAt >= 0 && m_timer->now() - m_lastChunkAt < kBusyLineMs);
    m_chunkSinceTick = false;
    if (m_stage != 0 || !arriving || m_ticksWaited >= kMaxTicksWaited || m_import.newestTransmissionComplete())
        return false;
    ++m_ticksWaited;
    return true;
}

// A stage that meets the database locked by another connection runs again at the next tick (the counter
// stays), for up to the patience; then the import fails with the database's text.
bool ImportDriver::stageMeetsLock()
{
    if (m_import.tryStage(m_stage)) {
        m_lockedSince = -1;
        return false;
    }
    const qint64 now = m_timer->now();
    if (m_lockedSince < 0)
        m_lockedSince = now;
    if (now - m_lockedSince < m_lockPatienceMs)
        return true;
    m_lockedSince = -1;
    m_import.giveUp(u"数据库被其他程序锁定，等待 %1 秒后仍无法写入：%2"_s.arg(m_lockPatienceMs / 1000).arg(m_import.lastLockText()));
    throw Error(u"数据库被锁定"_s);
}

void ImportDriver::tick()
{
    if (stageZeroWaits())
        return;
    if (m_stage >= 0 && m_stage <= 4) {
        try {
            if (stageMeetsLock()) {
                m_import.publish();
                return;
            }
        } catch (const Error &) {
            // The import has ended and told the operator; the counter stays on the failed stage.
            m_timer->stop();
            m_import.publish();
            return;
        }
    } else if (m_stage == 5) {
        m_timer->stop();
    }
    ++m_stage;
    m_import.publish();
}

} // namespace cbc
