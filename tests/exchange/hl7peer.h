#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

// The receiving system: peer/peer.cjs on Debian's nodejs, over the independent HL7 library.
namespace hl7peer {

inline QProcessEnvironment environment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("NODE_PATH"), QStringLiteral(CBCDESK_HL7_PEER_MODULES));
    return env;
}

// A loopback port nobody listens on right now.
inline quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// The messages as the receiving system parses them: one JSON object each (see peer.cjs).
inline QList<QJsonObject> parsed(const QList<QByteArray> &messages)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("messages.jsonl"));
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return {};
    for (const QByteArray &message : messages)
        out.write(QJsonDocument(QJsonArray{QString::fromUtf8(message)}).toJson(QJsonDocument::Compact).mid(1).chopped(1) + '\n');
    out.close();
    QProcess node;
    node.setProcessEnvironment(environment());
    node.start(QStringLiteral("node"), {QStringLiteral(CBCDESK_HL7_PEER), QStringLiteral("parse"), file});
    node.waitForFinished(60000);
    if (node.exitCode() != 0)
        qWarning("%s", node.readAllStandardError().constData());
    QList<QJsonObject> result;
    for (const QByteArray &line : node.readAllStandardOutput().split('\n'))
        if (!line.isEmpty())
            result << QJsonDocument::fromJson(line).object();
    return result;
}

// An MLLP listener on 127.0.0.1 answering AA, AE or nothing ("none"); what it received is kept in a file.
class Listener
{
public:
    Listener(quint16 port, QString answer, QString receivedFile)
        : m_port(port)
        , m_answer(std::move(answer))
        , m_file(std::move(receivedFile))
    {
        start();
    }
    ~Listener() { stop(); }

    void start()
    {
        m_node.setProcessEnvironment(environment());
        m_node.start(QStringLiteral("node"), {QStringLiteral(CBCDESK_HL7_PEER), QStringLiteral("listen"),
                                              QString::number(m_port), m_answer, m_file});
        m_node.waitForReadyRead(30000);
        m_ready = m_node.readAllStandardOutput().contains("listening");
    }
    void stop()
    {
        if (m_node.state() == QProcess::NotRunning)
            return;
        m_node.kill();
        m_node.waitForFinished(10000);
    }
    bool ready() const { return m_ready; }

    // The raw messages received so far, in order.
    QList<QByteArray> received() const
    {
        QFile in(m_file);
        QList<QByteArray> messages;
        if (!in.open(QIODevice::ReadOnly))
            return messages;
        for (const QByteArray &line : in.readAll().split('\n'))
            if (!line.isEmpty())
                messages << QJsonDocument::fromJson('[' + line + ']').array().at(0).toString().toUtf8();
        return messages;
    }

private:
    quint16 m_port;
    QString m_answer;
    QString m_file;
    QProcess m_node;
    bool m_ready = false;
};

// MSH-10 of a raw message.
inline QString controlIdOf(const QByteArray &message)
{
    return QString::fromUtf8(message.left(message.indexOf('\r'))).split(QLatin1Char('|')).value(9);
}

} // namespace hl7peer
