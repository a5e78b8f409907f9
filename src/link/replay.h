#pragma once

#include "analyzer/stagedimport.h"
#include "link/importdriver.h"

#include <QByteArray>
#include <QList>
#include <QObject>

namespace cbc {

// Feeds captured bytes through the reception, the stage driver and the stages as the serial line
// would deliver them, on a virtual clock: bytes arrive at 1920 a second (19200 baud) in chunks, each
// chunk when its last byte would have arrived; the stage timer ticks on the same clock, so nothing
// waits in real time.
class Replay : public QObject
{
    Q_OBJECT

public:
    static constexpr int kBytesPerSecond = 1920;
    static constexpr int kMaxChunk = 2048;
    static constexpr qint64 kSilenceMs = 10000;

    explicit Replay(StagedImport &import, QObject *parent = nullptr);

    // Chunk sizes, used in turn; each is held to 1..2048. The default is chunks of 2048.
    void setChunkSizes(const QList<int> &sizes);
    // One burst of bytes, then 10 s of silence in which the stages run to their end.
    void feed(const QByteArray &bytes);
    // A burst given in parts (a long file read piece by piece): each part follows the one before
    // without a pause, cut into chunks as one whole; endBurst() sends the last chunk and the silence.
    void feedPart(const QByteArray &bytes);
    void endBurst();

    ImportDriver &driver() { return m_driver; }
    qint64 now() const { return m_timer->now(); }

    // The transmissions recognised (their WBC markers), and what became of them.
    int transmissions() const { return m_transmissions; }
    int storedResultSets() const { return m_stored; }
    int failedImports() const { return m_failed; }
    // At least one transmission was recognised, and each one stored a result set.
    bool allImported() const { return m_transmissions > 0 && m_failed == 0 && m_stored == m_transmissions; }

private:
    void deliver(const QByteArray &chunk);

    VirtualStageTimer *m_timer; // owned by the driver
    ImportDriver m_driver;
    QList<int> m_chunkSizes{kMaxChunk};
    int m_transmissions = 0;
    int m_stored = 0;
    int m_failed = 0;
    qint64 m_burstStart = -1; // when the burst under way began; -1 between bursts
    qsizetype m_burstBytes = 0;
    qsizetype m_turn = 0;
    QByteArray m_unsent; // the start of a chunk whose rest is in the next part
};

} // namespace cbc
