/*
 * Replays captured bytes into an ImportDriver on a virtual clock: feedPart cuts a burst into
 * chunks by the chunk-size rotation, deliver moves the clock to each chunk's last byte before
 * handing it on, and endBurst flushes the rest and moves past the silence.
 */
#include "link/replay.h"

#include <algorithm>
#include <utility>

namespace cbc {

namespace {

// Hands back the raw pointer too, so Replay can steer the clock that the driver owns.
std::unique_ptr<VirtualStageTimer> makeTimer(VirtualStageTimer *&raw)
{
    auto timer = std::make_unique<VirtualStageTimer>();
    raw = timer.get();
    return timer;
}

} // namespace

Replay::Replay(StagedImport &import, QObject *parent)
    : QObject(parent)
    , m_timer(nullptr)
    , m_driver(import, makeTimer(m_timer))
{
    connect(&m_driver, &ImportDriver::triggered, this, [this](int transmissions) { m_transmissions += transmissions; });
    connect(&import, &StagedImport::resultSetStored, this, [this] { ++m_stored; });
    connect(&import, &StagedImport::importFailed, this, [this] { ++m_failed; });
}

void Replay::setChunkSizes(const QList<int> &sizes)
{
    m_chunkSizes.clear();
    for (int size : sizes)
        m_chunkSizes << std::clamp(size, 1, kMaxChunk);
    // An empty list would leave feedPart taking a modulo by zero.
    if (m_chunkSizes.isEmpty())
        m_chunkSizes << kMaxChunk;
}

void Replay::feed(const QByteArray &bytes)
{
    feedPart(bytes);
    endBurst();
}

void Replay::feedPart(const QByteArray &bytes)
{
    if (m_burstStart < 0) {
        m_burstStart = m_timer->now();
        m_burstBytes = 0;
        m_turn = 0;
    }
    m_unsent += bytes;
    qsizetype position = 0;
    for (int size = m_chunkSizes[m_turn % m_chunkSizes.size()]; m_unsent.size() - position >= size;
         size = m_chunkSizes[m_turn % m_chunkSizes.size()]) {
        deliver(m_unsent.mid(position, size));
        position += size;
        ++m_turn;
    }
    m_unsent.remove(0, position);
}

void Replay::endBurst()
{
    if (!m_unsent.isEmpty())
        deliver(std::exchange(m_unsent, {}));
    m_timer->advanceTo(m_timer->now() + kSilenceMs);
    m_burstStart = -1;
}

// The chunk arrives with its last byte.
void Replay::deliver(const QByteArray &chunk)
{
    m_burstBytes += chunk.size();
    // Rounds up: 2048 bytes at 1920 a second arrive 1067 ms after the burst began.
    m_timer->advanceTo(m_burstStart + (m_burstBytes * 1000 + kBytesPerSecond - 1) / kBytesPerSecond);
    m_driver.receiveChunk(chunk);
}

} // namespace cbc
