#pragma once

#include "records/roles.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace cbc {

class Database;

// One message for the hospital's system.
struct OutboxMessage
{
    enum class State { Waiting, Refused };

    qint64 id = 0;
    QString controlId;
    qint64 resultSetId = 0;
    QString status;     // "F", or "C" for a correction
    QByteArray message; // UTF-8, segments ended by a carriage return
    State state = State::Waiting;
    QString createdAt;
    int attempts = 0;   // sendings that got no answer
    QString reason;     // the refusal, or why the last sending failed
};

// Where the messages go: an MLLP listener, or a folder (one .hl7 file a message) when one is named.
struct DeliveryTarget
{
    QString host;
    quint16 port = 0;
    QString folder;

    bool isSet() const { return !folder.isEmpty() || (!host.isEmpty() && port != 0); }
    QString described() const;
};

// How results go to the hospital's system, as the settings row holds it.
struct DeliverySettings
{
    DeliveryTarget target;
    bool withoutReview = false; // results go out when stored, not when reviewed
};

struct OutboxCounts
{
    int waiting = 0;
    int refused = 0;
};

// The messages waiting for the hospital's system or refused by it. A message is queued in the
// transaction that releases its result set (the review, or the import's store when results go out
// without review), so a crash neither loses nor doubles one; it stays until the receiving system
// accepts it. Every call throws cbc::Error with the database's text.
class OutboxRepository
{
public:
    explicit OutboxRepository(Database &db);

    // Whether the settings row lets results go out when stored, without waiting for a review.
    bool releasesWithoutReview() const;
    DeliverySettings deliverySettings() const;
    // Only an administrator changes where results go: anyone else is refused with AccessDenied.
    void setDeliverySettings(const DeliverySettings &settings, Role role);
    // Whether a result set was ever released: its next release is a correction.
    bool wasReleased(qint64 resultSetId) const;

    // Queues the ORU^R01 of a result set being released, joining the caller's transaction: "F" the
    // first time, "C" after. Returns the new message's id. Throws when the result set is gone.
    qint64 queueRelease(qint64 resultSetId, const QDateTime &at = QDateTime::currentDateTime());
    // As queueRelease for a correction of a released result set when results go out without review;
    // does nothing otherwise (a reviewed one goes out again when it is reviewed again).
    void queueCorrectionIfReleased(qint64 resultSetId);

    // Oldest first.
    QList<OutboxMessage> all() const;
    std::optional<OutboxMessage> message(qint64 id) const;
    // The oldest message waiting, none when the queue is empty; refused ones are not sent blindly.
    std::optional<OutboxMessage> nextWaiting(qint64 after = 0) const;
    OutboxCounts counts() const;

    // The receiving system accepted it: it leaves the outbox.
    void markDelivered(qint64 id);
    // Refused by the receiving system (AE/AR): kept with the reason until an administrator resends it.
    void markRefused(qint64 id, const QString &reason);
    // Sent without an answer: counted, and the reason kept for the list.
    void noteFailedAttempt(qint64 id, const QString &reason);
    // An administrator sends a refused message again with its first control id. AccessDenied for
    // anyone else; cbc::Error when no such refused message is stored.
    void resend(qint64 id, Role role);

private:
    Database &m_db;
};

} // namespace cbc
