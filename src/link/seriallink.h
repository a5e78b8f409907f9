#pragma once

#include "link/serialreader.h"

#include <QByteArray>
#include <QObject>
#include <QString>

class QThread;

namespace cbc {

// The serial link to the analyzer, receive-only. The port is opened and read on a worker
// thread of its own; every chunk of received bytes reaches this object's thread, in order, through
// chunkReceived.
class SerialLink : public QObject // Comm1
{
    Q_OBJECT

public:
    explicit SerialLink(QObject *parent = nullptr);
    ~SerialLink() override;

    // The line settings take effect at the next open.
    void setPortName(const QString &name) { m_settings.portName = name; } // CommName
    QString portName() const { return m_settings.portName; }
    void setBaudRate(qint32 baud) { m_settings.baudRate = baud; }
    qint32 baudRate() const { return m_settings.baudRate; }
    void setByteSize(int bits) { m_settings.dataBits = bits; }
    int byteSize() const { return m_settings.dataBits; }

    // Opens and configures the port named by portName() and starts reading. Throws cbc::Error when
    // anything fails; the port is closed then.
    void open(); // StartComm
    // Ends reading and closes the port; does nothing when it is closed. Chunks read before it
    // returns are still delivered through chunkReceived afterwards.
    void close(); // StopComm

    bool isOpen() const { return m_thread != nullptr; }
    // The name of the open port; empty while closed.
    QString openPortName() const { return isOpen() ? m_openName : QString(); }

signals:
    // One completed read: 1 to 2048 bytes, owned by the receiver.
    void chunkReceived(const QByteArray &chunk); // OnReceiveData
    // The device failed while open (pulled, a read error); the link has closed itself.
    void deviceFailed(const QString &reason);
    // Open or closed, whichever way it happened.
    void stateChanged(bool open);

private:
    void endReader();
    void onReaderFailed(quint64 session, const QString &reason);

    LineSettings m_settings;
    QString m_openName;
    QThread *m_thread = nullptr;
    SerialReader *m_reader = nullptr;
    quint64 m_session = 0;
};

} // namespace cbc
