#include "link/importdriver.h"

namespace cbc {

ImportDriver::ImportDriver(StagedImport &import, std::unique_ptr<StageTimer> timer, QObject *parent)
    : QObject(parent)
    , m_import(import)
    , Timer1(timer ? std::move(timer) : std::make_unique<QtStageTimer>())
{
    Timer1->setTickHandler([this] { tick(); });
}

// The counter and the timer are settled before the import publishes anything: a slot that opens a
// modal box lets further chunks and ticks in.
void ImportDriver::receiveChunk(const QByteArray &chunk)
{
    if (m_import.receive(chunk)) {
        i7 = 0;
        Timer1->start();
        m_import.restart();
        emit triggered();
    }
    m_import.publish();
}

void ImportDriver::tick()
{
    if (i7 >= 0 && i7 <= 4) {
        if (!m_import.runStage(i7)) {
            Timer1->stop(); // the import has ended; the counter stays on the failed stage
            m_import.publish();
            return;
        }
    } else if (i7 == 5) {
        Timer1->stop();
    }
    ++i7;
    m_import.publish();
}

void ImportDriver::runStage(int stage)
{
    if (!m_import.runStage(stage))
        Timer1->stop();
    m_import.publish();
}

} // namespace cbc
