#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>

class QSerialPort;
class QTimer;

namespace cbc {

// What the link opens: the port's name and the line speed and width. The rest of the line settings
// are fixed: no parity, 1 stop bit, XON/XOFF both ways, DTR and RTS raised.
struct LineSettings
{
    QString portName;
    qint32 baudRate = 19200;
    int dataBits = 8;
};

// Lives on the link's worker thread: owns the port there, reads it and cuts what arrives into chunks.
// A chunk is complete at kMaxChunk bytes, or once kIdleMs pass without a further byte.
class SerialReader : public QObject
{
    Q_OBJECT

public:
    static constexpr int kMaxChunk = 2048;
    static constexpr int kIdleMs = 100;
    static constexpr int kGatherMs = 20; // rest after each read, so that bytes gather in the driver

    explicit SerialReader(LineSettings settings);
    ~SerialReader() override;

    // Opens and configures the port and starts reading. Returns the reason when that fails; the port
    // is closed again then.
    QString open();
    // Hands on what was read so far as a last chunk, then discards what the driver holds and closes.
    void close();

signals:
    void chunkRead(const QByteArray &chunk);
    // The device failed while open; the port is closed by now. Emitted at most once.
    void failed(const QString &reason);

private:
    void readAvailable();
    void onIdleTimer();
    void handOnPending();
    void onPortError();
    void endAfterFailure();
    void release();

    LineSettings m_settings;
    QSerialPort *m_port = nullptr;
    QTimer *m_idle = nullptr;
    QByteArray m_pending;
    QElapsedTimer m_lastByte;
    QString m_failure; // set once the device has failed, until the port is released
};

} // namespace cbc
