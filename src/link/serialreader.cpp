#include "link/serialreader.h"

#include <QSerialPort>
#include <QThread>
#include <QTimer>

#ifdef Q_OS_UNIX
#include <termios.h>
#endif

using namespace Qt::StringLiterals;

namespace cbc {

namespace {

constexpr char kXon = 0x11;  // DC1
constexpr char kXoff = 0x13; // DC3

QString describe(const QString &name, const QSerialPort &port)
{
    return u"%1：%2"_s.arg(name, port.errorString());
}

#ifdef Q_OS_UNIX
// The flow control characters the driver acts on; another program may have changed them.
bool setFlowControlCharacters(int fd)
{
    termios tio {};
    if (::tcgetattr(fd, &tio) != 0)
        return false;
    tio.c_cc[VSTART] = kXon;
    tio.c_cc[VSTOP] = kXoff;
    return ::tcsetattr(fd, TCSANOW, &tio) == 0;
}
#endif

} // namespace

SerialReader::SerialReader(LineSettings settings)
    : m_settings(std::move(settings))
{
}

SerialReader::~SerialReader()
{
    release();
}

QString SerialReader::open()
{
    if (m_port)
        return u"%1：串口已打开"_s.arg(m_settings.portName);
    if (m_settings.portName.trimmed().isEmpty())
        return u"未设置串口"_s;

    m_port = new QSerialPort(this);
    m_port->setPortName(m_settings.portName);
    // Qt opens the device exclusively: a lock file, and TIOCEXCL on Unix.
    if (!m_port->open(QIODevice::ReadWrite)) {
        const QString reason = describe(m_settings.portName, *m_port);
        release();
        return reason;
    }

    const auto dataBits = static_cast<QSerialPort::DataBits>(m_settings.dataBits);
    bool ok = m_port->setBaudRate(m_settings.baudRate) && m_port->setDataBits(dataBits)
              && m_port->setParity(QSerialPort::NoParity) && m_port->setStopBits(QSerialPort::OneStop)
              && m_port->setFlowControl(QSerialPort::SoftwareControl);
#ifdef Q_OS_UNIX
    ok = ok && setFlowControlCharacters(static_cast<int>(m_port->handle()));
#endif
    // A device without modem lines (a pseudo terminal, some virtual ports) cannot raise DTR and RTS;
    // that does not keep it from carrying the analyzer's bytes.
    const auto raised = [this](bool done) { return done || m_port->error() == QSerialPort::UnsupportedOperationError; };
    ok = ok && raised(m_port->setDataTerminalReady(true)) && raised(m_port->setRequestToSend(true));
    // What reached the driver before Start belongs to no transmission we are waiting for.
    ok = ok && m_port->clear(QSerialPort::AllDirections);
    if (!ok) {
        const QString reason = describe(m_settings.portName, *m_port);
        release();
        return reason;
    }
    m_port->clearError();

    m_idle = new QTimer(this);
    m_idle->setSingleShot(true);
    m_idle->setTimerType(Qt::PreciseTimer);
    connect(m_idle, &QTimer::timeout, this, &SerialReader::onIdleTimer);
    connect(m_port, &QSerialPort::readyRead, this, &SerialReader::readAvailable);
    connect(m_port, &QSerialPort::errorOccurred, this, &SerialReader::onPortError);
    return {};
}

void SerialReader::close()
{
    if (!m_port)
        return;
    handOnPending();
    m_port->clear(QSerialPort::AllDirections);
    release();
}

void SerialReader::readAvailable()
{
    if (!m_port || !m_port->isOpen())
        return;
    const QByteArray data = m_port->readAll();
    if (data.isEmpty())
        return;
    // The quiet time may have passed while the idle timer waited behind this read.
    if (!m_pending.isEmpty() && m_lastByte.nsecsElapsed() >= kIdleMs * 1'000'000LL)
        handOnPending();
    m_pending.append(data);
    while (m_pending.size() >= kMaxChunk) {
        emit chunkRead(m_pending.left(kMaxChunk));
        m_pending.remove(0, kMaxChunk);
    }
    // The timer is not re-armed for every read: when it fires, it waits out what is left of the
    // quiet time.
    m_lastByte.start();
    if (m_pending.isEmpty())
        m_idle->stop();
    else if (!m_idle->isActive())
        m_idle->start(kIdleMs);
    // A driver may wake us for every byte; a short rest lets the bytes gather, so the reader wakes
    // some 50 times a second at most. A chunk may then end up to this much later than 100 ms after
    // its last byte.
    QThread::msleep(kGatherMs);
}

void SerialReader::onIdleTimer()
{
    const qint64 quietMs = m_lastByte.nsecsElapsed() / 1'000'000;
    if (quietMs < kIdleMs)
        m_idle->start(int(kIdleMs - quietMs));
    else
        handOnPending();
}

void SerialReader::handOnPending()
{
    if (m_idle)
        m_idle->stop();
    if (m_pending.isEmpty())
        return;
    emit chunkRead(m_pending);
    m_pending.clear();
}

void SerialReader::onPortError()
{
    if (!m_port || !m_failure.isEmpty())
        return;
    switch (m_port->error()) {
    case QSerialPort::NoError:
    case QSerialPort::TimeoutError:
        return;
    default:
        break;
    }
    // The port is in the middle of its own call: close it once that has returned.
    m_failure = describe(m_settings.portName, *m_port);
    QMetaObject::invokeMethod(this, &SerialReader::endAfterFailure, Qt::QueuedConnection);
}

void SerialReader::endAfterFailure()
{
    if (!m_port)
        return;
    // The device is gone or no longer reads: what was read before it failed still counts.
    const QString reason = m_failure;
    disconnect(m_port, nullptr, this, nullptr);
    handOnPending();
    release();
    emit failed(reason);
}

void SerialReader::release()
{
    if (m_idle) {
        m_idle->stop();
        delete m_idle;
        m_idle = nullptr;
    }
    if (m_port) {
        disconnect(m_port, nullptr, this, nullptr);
        if (m_port->isOpen())
            m_port->close();
        delete m_port;
        m_port = nullptr;
    }
    m_pending.clear();
    m_failure.clear();
}

} // namespace cbc
