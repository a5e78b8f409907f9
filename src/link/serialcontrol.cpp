/*
 * Turns the operator's Start and Stop into SerialLink calls and keeps the status-bar text in step
 * with the link. Start reads its sources afresh each time. It refuses with a StartRefusal when no
 * case record is current or the port will not open, adding access advice when there is some. A
 * device failure while open is remembered by port name and reported once.
 */
#include "link/serialcontrol.h"

#include "common/error.h"
#include "link/portaccess.h"
#include "link/seriallink.h"

#include <exception>

using namespace Qt::StringLiterals;

namespace cbc {

namespace {
constexpr qint32 kBaudRate = 19200;
constexpr int kByteSize = 8;
} // namespace

QString SerialControl::noCaseRecordMessage()
{
    return u"请选择病历"_s;
}

QString SerialControl::portErrorMessage()
{
    return u"通讯端口错误"_s;
}

SerialControl::SerialControl(SerialLink &link, Sources sources, QObject *parent)
    : QObject(parent)
    , m_link(link)
    , m_sources(std::move(sources))
{
    // Opening disables Start and closing enables it; the state text follows either way.
    connect(&m_link, &SerialLink::stateChanged, this, [this](bool open) {
        emit startEnabledChanged(!open);
        emit stateTextChanged(stateText());
    });
    connect(&m_link, &SerialLink::deviceFailed, this, &SerialControl::onDeviceFailed);
}

void SerialControl::start()
{
    if (m_sources.loadBounds)
        m_sources.loadBounds();
    const QString recordNo = m_sources.currentRecordNo ? m_sources.currentRecordNo() : QString();
    if (recordNo.isEmpty())
        throw StartRefusal(noCaseRecordMessage());

    try {
        m_link.setPortName(m_sources.portName ? m_sources.portName() : QString());
        m_link.setBaudRate(kBaudRate);
        m_link.setByteSize(kByteSize);
        // Cleared before open, so the failed-port text from an earlier device failure stops
        // showing once Start tries again.
        m_failedPort.clear();
        m_link.open();
    } catch (const Error &e) {
        refuse(e.text());
    } catch (const std::exception &e) {
        refuse(QString::fromUtf8(e.what()));
    }
    // Reached only when open succeeded, since refuse always throws.
    m_lastError.clear();
    m_lastAdvice.clear();
}

void SerialControl::refuse(const QString &reason)
{
    m_lastError = reason;
    // A port the system refuses the user is the one failure the operator can mend; say how.
    m_lastAdvice = portAccessAdvice(m_link.portName());
    emit stateTextChanged(stateText());
    throw StartRefusal(m_lastAdvice.isEmpty() ? portErrorMessage() : portErrorMessage() + u"\n\n"_s + m_lastAdvice);
}

void SerialControl::stop()
{
    m_link.close();
    // Stop enables Start whether or not the port was open.
    emit startEnabledChanged(true);
    emit stateTextChanged(stateText());
}

bool SerialControl::isStartEnabled() const
{
    return !m_link.isOpen();
}

QString SerialControl::stateText() const
{
    if (m_link.isOpen())
        return u"串口 %1 已打开"_s.arg(m_link.openPortName());
    if (!m_failedPort.isEmpty())
        return u"串口 %1 出错，已关闭"_s.arg(m_failedPort);
    return u"串口未打开"_s;
}

void SerialControl::onDeviceFailed(const QString &reason)
{
    m_lastError = reason;
    // Taken from the link's settings, because openPortName() is already empty once the link has
    // closed itself.
    m_failedPort = m_link.portName();
    emit stateTextChanged(stateText());
    emit failureReported(portErrorMessage());
}

} // namespace cbc
