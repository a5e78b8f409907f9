#pragma once

#include "common/error.h"

#include <QObject>
#include <QString>
#include <functional>

namespace cbc {

class SerialLink;

// Start's refusal: no case record is current, or the port would not open. Its text is what the
// operator is told, as a plain message rather than an error.
class StartRefusal : public Error
{
public:
    using Error::Error;
};

// The operator's control of the serial link: Start and Stop as the toolbar gives them, and the
// link's state as the window shows it. Windows and the receive command share it.
class SerialControl : public QObject
{
    Q_OBJECT

public:
    // What Start reads, each time it is given.
    struct Sources
    {
        std::function<void()> loadBounds;         // the reference bounds; reloaded even when Start refuses
        std::function<QString()> currentRecordNo; // no of the current case record; empty when none
        std::function<QString()> portName;        // coma1 of the settings row
    };

    static QString noCaseRecordMessage();  // "请选择病历"
    static QString portErrorMessage();     // "通讯端口错误"

    SerialControl(SerialLink &link, Sources sources, QObject *parent = nullptr);

    // Start: loads the bounds, checks for a current case record and opens the port. Throws
    // StartRefusal with what to tell the operator; lastError() then holds the driver's reason for a
    // port that would not open. When the system refuses the user the port, "通讯端口错误" is
    // followed by how to grant it. Errors of loadBounds pass on.
    void start();
    // Stop: closes the port when it is open. An import in progress goes on.
    void stop();

    bool isStartEnabled() const;
    // A line for the status bar: the port's name while open.
    QString stateText() const;
    // Why the last Start failed or the device failed, in the driver's words; for logs and the
    // command line, not for the message box.
    QString lastError() const { return m_lastError; }
    // How the operator can mend the last failed Start (the user lacks the right to open the port);
    // empty when there is nothing the operator can do.
    QString lastAdvice() const { return m_lastAdvice; }

signals:
    void startEnabledChanged(bool enabled);
    void stateTextChanged(const QString &text);
    // The device failed while open and the link has closed; says so once.
    void failureReported(const QString &message);

private:
    [[noreturn]] void refuse(const QString &reason);
    void onDeviceFailed(const QString &reason);

    SerialLink &m_link;
    Sources m_sources;
    QString m_lastError;
    QString m_lastAdvice;
    QString m_failedPort; // the port that failed while open, until the next Start
};

} // namespace cbc
