#pragma once

#include "hl7/mllp.h"

#include <QObject>
#include <QTcpSocket>
#include <QTimer>

namespace cbc {

// What became of one sending.
struct SendOutcome
{
    enum class Kind { Accepted, Refused, NoAnswer };
    Kind kind = Kind::NoAnswer;
    QString reason; // the receiving system's, or why no answer came
};

// Sends one message at a time over MLLP and waits for its acknowledgement, without blocking the thread:
// the outcome arrives as a signal. The connection stays open between messages; after a failure it is
// dropped and opened afresh for the next.
class MllpClient : public QObject
{
    Q_OBJECT

public:
    MllpClient(QString host, quint16 port, int answerTimeoutMs, QObject *parent = nullptr);

    bool isBusy() const { return m_busy; }
    // Sends message and waits for the acknowledgement that names controlId.
    void send(const QByteArray &message, const QString &controlId);

signals:
    void finished(const cbc::SendOutcome &outcome);

private:
    void writePending();
    void readAnswers();
    void finish(SendOutcome outcome);

    QString m_host;
    quint16 m_port;
    QTcpSocket m_socket;
    QTimer m_timeout;
    hl7::MllpReader m_reader;
    QByteArray m_pending;
    QString m_controlId;
    bool m_busy = false;
};

} // namespace cbc
