#pragma once

#include "exchange/mllpclient.h"
#include "records/outbox.h"

#include <QObject>
#include <QTimer>
#include <chrono>
#include <memory>
#include <optional>

namespace cbc {

class Database;

// Delivers the outbox one message at a time, oldest first, on the thread it lives on without ever
// blocking it. Accepted: removed. Refused: kept as refused with the reason, and the next one goes.
// No answer or a dropped connection: the message stays waiting; the run either ends (UntilDone, for
// the command line) or tries it again after a wait that doubles up to five minutes (Continuous, for
// the window). A message sent again carries the control id it was first sent with.
class OutboxSender : public QObject
{
    Q_OBJECT

public:
    enum class Mode { UntilDone, Continuous };

    // Without a fixed target, the settings row names it afresh before every message.
    OutboxSender(Database &db, Mode mode, std::optional<DeliveryTarget> target = std::nullopt, QObject *parent = nullptr);
    ~OutboxSender() override;

    void setAnswerTimeout(std::chrono::milliseconds timeout) { m_answerTimeout = timeout; }
    void setFirstRetryWait(std::chrono::milliseconds wait) { m_firstRetryWait = wait; }
    void setIdleCheck(std::chrono::milliseconds interval) { m_idle.setInterval(interval); }
    static constexpr std::chrono::seconds kLongestRetryWait{300};

    void start();

    int delivered() const { return m_delivered; }
    int refused() const { return m_refused; }
    int undelivered() const { return m_undelivered; }
    // Why the last message could not be delivered; empty when the last one went.
    const QString &lastFailure() const { return m_lastFailure; }

signals:
    // After every message: the outbox changed.
    void progressed();
    // UntilDone: nothing is left to try in this run.
    void done();

private:
    void sendNext();
    void sendOverMllp(const OutboxMessage &message, const DeliveryTarget &target);
    void writeToFolder(const OutboxMessage &message, const DeliveryTarget &target);
    void conclude(qint64 id, const SendOutcome &outcome);
    void waitBeforeNext(std::chrono::milliseconds wait);

    Database &m_db;
    OutboxRepository m_outbox;
    Mode m_mode;
    std::optional<DeliveryTarget> m_fixedTarget;
    std::unique_ptr<MllpClient> m_client;
    DeliveryTarget m_clientTarget;
    QTimer m_idle;
    QTimer m_retry;
    std::chrono::milliseconds m_answerTimeout{10000};
    std::chrono::milliseconds m_firstRetryWait{1000};
    std::chrono::milliseconds m_nextRetryWait{0};
    qint64 m_sending = 0;
    qint64 m_lastRefused = 0; // UntilDone goes past the messages refused in this run
    int m_delivered = 0;
    int m_refused = 0;
    int m_undelivered = 0;
    QString m_lastFailure;
};

} // namespace cbc
