#pragma once

#include "analyzer/stagedimport.h"
#include "link/stagetimer.h"

#include <QObject>
#include <memory>

namespace cbc {

// Drives the staged import: every received chunk goes to the import; a chunk that completes a WBC
// marker sets the stage counter to 0 and starts the one-second timer; each tick runs the stage the
// counter names and advances it; the tick at 5 stops the timer, so after an import the counter stands
// at 6. A stage that fails ends the import and stops the timer. Stop of the serial port ends nothing.
class ImportDriver : public QObject
{
    Q_OBJECT

public:
    // Without a timer the driver ticks on the event loop.
    explicit ImportDriver(StagedImport &import, std::unique_ptr<StageTimer> timer = nullptr,
                          QObject *parent = nullptr);

    void receiveChunk(const QByteArray &chunk);
    void tick();

    StagedImport &import() { return m_import; }
    int stageCounter() const { return m_stage; }
    bool isTimerActive() const { return m_timer->isActive(); }

signals:
    // A transmission was recognised (the counter went back to 0).
    void triggered();

private:
    StagedImport &m_import;
    std::unique_ptr<StageTimer> m_timer; // Timer1: the staging timer
    int m_stage = 0; // i7: the stage the next tick runs
};

} // namespace cbc
