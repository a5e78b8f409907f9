#include "link/replay.h"

#include <algorithm>

namespace cbc {

namespace {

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
    if (m_chunkSizes.isEmpty())
        m_chunkSizes << kMaxChunk;
}

void Replay::feed(const QByteArray &bytes)
{
    const qint64 start = m_timer->now();
    qsizetype position = 0;
    qsizetype turn = 0;
    while (position < bytes.size()) {
        const int size = m_chunkSizes[turn++ % m_chunkSizes.size()];
        const qsizetype end = std::min<qsizetype>(position + size, bytes.size());
        // The chunk arrives with its last byte.
        m_timer->advanceTo(start + (end * 1000 + kBytesPerSecond - 1) / kBytesPerSecond);
        m_driver.receiveChunk(bytes.mid(position, end - position));
        position = end;
    }
    m_timer->advanceTo(m_timer->now() + kSilenceMs);
}

} // namespace cbc
