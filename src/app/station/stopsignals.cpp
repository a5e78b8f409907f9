/*
 * Delivers SIGINT and SIGTERM to the event loop through a socket pair. The signal handler writes
 * the signal number as one byte into one end. A QSocketNotifier on the other end calls readPipe,
 * which emits received(). The descriptors and the previous handlers are kept in file-level state,
 * which the destructor restores and resets.
 */
#include "app/station/stopsignals.h"

#include <QSocketNotifier>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace cbc {

#ifdef Q_OS_UNIX

namespace {

// Index 0 is written by the signal handler and index 1 is read by the notifier. Both are -1 while
// no instance is active.
int pipeEnds[2] = {-1, -1};
struct sigaction previousInt {};
struct sigaction previousTerm {};

// Saves and restores errno, so code interrupted by the signal sees its own value. The handler
// makes only the write call.
extern "C" void writeSignalToPipe(int signalNumber)
{
    const int saved = errno;
    // The signal number is sent as one byte. SIGINT and SIGTERM both fit in a single byte.
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(pipeEnds[0], &byte, 1);
    errno = saved;
}

} // namespace

StopSignals::StopSignals(QObject *parent)
    : QObject(parent)
{
    // When the socket pair cannot be made, no handler is installed, m_notifier stays null, and
    // received() is never emitted.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pipeEnds) != 0)
        return;
    ::fcntl(pipeEnds[0], F_SETFL, O_NONBLOCK);
    m_notifier = new QSocketNotifier(pipeEnds[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &StopSignals::readPipe);

    struct sigaction action {};
    action.sa_handler = writeSignalToPipe;
    sigemptyset(&action.sa_mask);
    // SA_RESTART makes system calls interrupted by the signal resume instead of failing with
    // EINTR.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, &previousInt);
    ::sigaction(SIGTERM, &action, &previousTerm);
}

StopSignals::~StopSignals()
{
    // A failed socket pair installed nothing, so there is nothing to undo.
    if (!m_notifier)
        return;
    ::sigaction(SIGINT, &previousInt, nullptr);
    ::sigaction(SIGTERM, &previousTerm, nullptr);
    // The previous handlers come back before the notifier and the descriptors go, so a late signal
    // never writes to a closed descriptor.
    delete m_notifier;
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    pipeEnds[0] = pipeEnds[1] = -1;
}

void StopSignals::readPipe()
{
    unsigned char byte = 0;
    // Reads one byte per activation. A second byte that is waiting triggers the notifier again.
    if (::read(pipeEnds[1], &byte, 1) == 1)
        emit received(byte);
}

#else

// Off Unix nothing is installed and received() is never emitted.
StopSignals::StopSignals(QObject *parent)
    : QObject(parent)
{
}

StopSignals::~StopSignals() = default;

void StopSignals::readPipe() {}

#endif

} // namespace cbc
