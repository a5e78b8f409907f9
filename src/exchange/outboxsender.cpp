/*
 * Delivers the outbox one message at a time. sendNext picks the target and the next waiting
 * message, records its id in m_sending, and hands it to the folder writer or the MLLP client. Both
 * report through conclude, which updates the repository and the counters, then calls sendNext
 * again, ends the run, or arms the retry timer. The retry wait doubles after each failure and
 * resets after an accepted or refused message.
 */
#include "exchange/outboxsender.h"

#include "common/durablefile.h"
#include "common/error.h"

#include <QDir>

using namespace Qt::StringLiterals;

namespace cbc {

OutboxSender::OutboxSender(Database &db, Mode mode, std::optional<DeliveryTarget> target, QObject *parent)
    : QObject(parent)
    , m_db(db)
    , m_outbox(db)
    , m_mode(mode)
    , m_fixedTarget(std::move(target))
{
    m_idle.setInterval(5000);
    m_idle.setSingleShot(true);
    m_retry.setSingleShot(true);
    connect(&m_idle, &QTimer::timeout, this, &OutboxSender::sendNext);
    connect(&m_retry, &QTimer::timeout, this, &OutboxSender::sendNext);
}

OutboxSender::~OutboxSender() = default;

void OutboxSender::start()
{
    m_nextRetryWait = m_firstRetryWait;
    QMetaObject::invokeMethod(this, &OutboxSender::sendNext, Qt::QueuedConnection);
}

void OutboxSender::waitBeforeNext(std::chrono::milliseconds wait)
{
    m_retry.start(wait);
}

void OutboxSender::sendNext()
{
    // A message is still out, with its id in m_sending, so a timer that fires now must not start a
    // second one.
    if (m_sending != 0)
        return;
    std::optional<OutboxMessage> next;
    DeliveryTarget target;
    try {
        target = m_fixedTarget ? *m_fixedTarget : m_outbox.deliverySettings().target;
        next = m_outbox.nextWaiting(m_mode == Mode::UntilDone ? m_lastRefused : 0);
    } catch (const Error &error) {
        // The database is busy or gone for a moment: the messages stay where they are.
        m_lastFailure = error.text();
        // UntilDone counts this as one undelivered and ends the run. Continuous tries again after
        // one idle interval, which is 5 s unless setIdleCheck changed it.
        if (m_mode == Mode::UntilDone) {
            ++m_undelivered;
            emit done();
        } else {
            waitBeforeNext(std::chrono::milliseconds(m_idle.interval()));
        }
        return;
    }
    // An empty outbox is not a failure; only a waiting message with no target counts as
    // undelivered.
    if (!next || !target.isSet()) {
        if (next && !target.isSet()) {
            m_lastFailure = u"没有设置接收方（主机和端口，或文件夹）"_s;
            ++m_undelivered;
        }
        if (m_mode == Mode::UntilDone)
            emit done();
        else
            m_idle.start();
        return;
    }
    m_sending = next->id;
    if (!target.folder.isEmpty())
        writeToFolder(*next, target);
    else
        sendOverMllp(*next, target);
}

void OutboxSender::sendOverMllp(const OutboxMessage &message, const DeliveryTarget &target)
{
    // The client is kept while host and port stay the same, so its open connection serves the next
    // message. A new target replaces it, which destroys the old client and its socket.
    if (!m_client || m_clientTarget.host != target.host || m_clientTarget.port != target.port) {
        m_client = std::make_unique<MllpClient>(target.host, target.port, int(m_answerTimeout.count()));
        m_clientTarget = target;
        connect(m_client.get(), &MllpClient::finished, this,
                [this](const SendOutcome &outcome) { conclude(m_sending, outcome); });
    }
    m_client->send(message.message, message.controlId);
}

void OutboxSender::writeToFolder(const OutboxMessage &message, const DeliveryTarget &target)
{
    SendOutcome outcome{SendOutcome::Kind::Accepted, {}};
    try {
        // Named by the control id: written again after a crash, the same file is replaced.
        writeFileDurably(QDir(target.folder).filePath(message.controlId + u".hl7"_s), message.message);
    } catch (const Error &error) {
        outcome = {SendOutcome::Kind::NoAnswer, error.text()};
    }
    // This is queued because otherwise conclude would call sendNext from within sendNext, nesting
    // one more call for each message written to the folder.
    QMetaObject::invokeMethod(this, [this, outcome] { conclude(m_sending, outcome); }, Qt::QueuedConnection);
}

void OutboxSender::conclude(qint64 id, const SendOutcome &outcome)
{
    // m_sending is cleared first so that the sendNext at the end is not stopped by its own guard.
    m_sending = 0;
    bool keepGoing = true;
    try {
        switch (outcome.kind) {
        case SendOutcome::Kind::Accepted:
            m_outbox.markDelivered(id);
            ++m_delivered;
            m_lastFailure.clear();
            m_nextRetryWait = m_firstRetryWait;
            break;
        case SendOutcome::Kind::Refused:
            m_outbox.markRefused(id, outcome.reason);
            ++m_refused;
            m_lastRefused = id;
            m_nextRetryWait = m_firstRetryWait;
            break;
        case SendOutcome::Kind::NoAnswer:
            m_outbox.noteFailedAttempt(id, outcome.reason);
            m_lastFailure = outcome.reason;
            keepGoing = false;
            break;
        }
    } catch (const Error &error) {
        m_lastFailure = error.text();
        keepGoing = false;
    }
    emit progressed();
    if (keepGoing) {
        sendNext();
        return;
    }
    if (m_mode == Mode::UntilDone) {
        ++m_undelivered;
        emit done();
        return;
    }
    waitBeforeNext(m_nextRetryWait);
    // The next wait doubles, capped at kLongestRetryWait. With the default first wait of 1 s the
    // waits run 1, 2, 4 … 256 s, then stay at 300 s.
    m_nextRetryWait = std::min<std::chrono::milliseconds>(m_nextRetryWait * 2, kLongestRetryWait);
}

} // namespace cbc
