#include "link/importdriver.h"

#include "common/error.h"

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
    if (m_import.receive(chunk)) {
        m_stage = 0;
        m_timer->start();
        m_import.restart();
        emit triggered();
    }
    m_import.publish();
}

void ImportDriver::tick()
{
    if (m_stage >= 0 && m_stage <= 4) {
        try {
            m_import.runStage(m_stage);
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
