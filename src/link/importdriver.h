#pragma once

#include "analyzer/stagedimport.h"
#include "link/stagetimer.h"

#include <QObject>
#include <memory>

namespace cbc {

// Drives the staged import: every received chunk goes to the import; a chunk that completes a WBC
// marker first runs the remaining stages of an import under way, then sets the stage counter to 0 and
// starts the one-second timer; each tick runs the stage the counter names and advances it (stage 0
// waits a few ticks while its transmission is still arriving); the tick at 5 stops the timer, so after
// an import the counter stands at 6. A stage that fails ends the import and stops the timer. Stop of
// the serial port ends nothing.
class ImportDriver : public QObject
{
    Q_OBJECT

public:
    // The most ticks stage 0 waits for the rest of its transmission.
    static constexpr int kMaxTicksWaited = 5;
    // A silence this long ends whatever transmission was arriving.
    static constexpr qint64 kQuietMs = 5000;
    // The line counts as busy while its last chunk came this recently: at 19200 baud a chunk of 2048
    // bytes takes longer than a tick to fill, so a busy line may hand on nothing for a whole tick.
    static constexpr qint64 kBusyLineMs = 2000;
    // How long a stage tries again, at each tick, while another connection holds the database locked.
    static constexpr qint64 kLockPatienceMs = 60000;

    // Without a timer the driver ticks on the event loop.
    explicit ImportDriver(StagedImport &import, std::unique_ptr<StageTimer> timer = nullptr,
                          QObject *parent = nullptr);

    void receiveChunk(const QByteArray &chunk);
    void tick();
    // Runs every stage the import under way has still to run, now: the window closes or the process is
    // asked to end.
    void finishNow();

    // Tests shorten the wait for a lock.
    void setLockPatience(qint64 ms) { m_lockPatienceMs = ms; }

    StagedImport &import() { return m_import; }
    int stageCounter() const { return m_stage; }
    bool isTimerActive() const { return m_timer->isActive(); }

signals:
    // A chunk completed `transmissions` WBC markers (the counter went back to 0).
    void triggered(int transmissions);

private:
    void runRemainingStages();
    bool stageZeroWaits();
    bool stageMeetsLock();

    StagedImport &m_import;
    std::unique_ptr<StageTimer> m_timer; // Timer1: the staging timer
    int m_stage = 0;                     // i7: the stage the next tick runs
    bool m_chunkSinceTick = false;
    int m_ticksWaited = 0;
    qint64 m_lastChunkAt = -1;
    qint64 m_lockPatienceMs = kLockPatienceMs;
    qint64 m_lockedSince = -1; // when the stage first met the database locked
};

} // namespace cbc
