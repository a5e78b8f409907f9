#include "exchange/mllpclient.h"

#include "hl7/acknowledgement.h"

using namespace Qt::StringLiterals;

namespace cbc {

MllpClient::MllpClient(QString host, quint16 port, int answerTimeoutMs, QObject *parent)
    : QObject(parent)
    , m_host(std::move(host))
    , m_port(port)
{
    m_timeout.setSingleShot(true);
    m_timeout.setInterval(answerTimeoutMs);
    connect(&m_timeout, &QTimer::timeout, this,
            [this] { finish({SendOutcome::Kind::NoAnswer, u"%1 秒内没有收到应答"_s.arg(m_timeout.interval() / 1000.0)}); });
    connect(&m_socket, &QTcpSocket::connected, this, &MllpClient::writePending);
    connect(&m_socket, &QTcpSocket::readyRead, this, &MllpClient::readAnswers);
    connect(&m_socket, &QTcpSocket::errorOccurred, this, [this] {
        if (m_busy)
            finish({SendOutcome::Kind::NoAnswer, u"连接 %1:%2 失败：%3"_s.arg(m_host).arg(m_port).arg(m_socket.errorString())});
    });
}

void MllpClient::send(const QByteArray &message, const QString &controlId)
{
    m_busy = true;
    m_pending = hl7::framed(message);
    m_controlId = controlId;
    m_reader = {};
    m_timeout.start();
    if (m_socket.state() == QAbstractSocket::ConnectedState) {
        writePending();
        return;
    }
    // A listener that closes the connection after each answer leaves it closing or closed.
    m_socket.abort();
    m_socket.connectToHost(m_host, m_port);
}

void MllpClient::writePending()
{
    if (!m_busy || m_pending.isEmpty())
        return;
    m_socket.write(m_pending);
    m_pending.clear();
}

void MllpClient::readAnswers()
{
    m_reader.append(m_socket.readAll());
    while (const std::optional<QByteArray> frame = m_reader.next()) {
        const std::optional<hl7::Acknowledgement> ack = hl7::parseAcknowledgement(*frame);
        // An answer to an earlier message (one whose wait ran out) is no answer to this one.
        if (!m_busy || !ack || ack->controlId != m_controlId)
            continue;
        finish({ack->accepted() ? SendOutcome::Kind::Accepted : SendOutcome::Kind::Refused, ack->reason});
        return;
    }
}

void MllpClient::finish(SendOutcome outcome)
{
    if (!m_busy)
        return;
    m_busy = false;
    m_timeout.stop();
    m_pending.clear();
    if (outcome.kind == SendOutcome::Kind::NoAnswer)
        m_socket.abort();
    // Queued: the receiver may send the next message at once, from outside the socket's signal.
    QMetaObject::invokeMethod(this, [this, outcome] { emit finished(outcome); }, Qt::QueuedConnection);
}

} // namespace cbc
