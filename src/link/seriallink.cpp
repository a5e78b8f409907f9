/*
 * Runs a SerialReader on a thread of its own and relays its chunks and failures back through
 * queued connections. open builds the thread and reader and opens the port there with a blocking
 * call, keeping them only when both succeed. close and a reader failure both end the thread
 * through endReader. endReader bumps a session counter, so a failure still queued from an ended
 * reader is ignored.
 */
#include "link/seriallink.h"

#include "common/error.h"

#include <QDeadlineTimer>
#include <QThread>

using namespace Qt::StringLiterals;

namespace cbc {

namespace {
constexpr int kStopWaitMs = 10000;
}

SerialLink::SerialLink(QObject *parent)
    : QObject(parent)
{
}

SerialLink::~SerialLink()
{
    close();
}

void SerialLink::open()
{
    if (isOpen())
        throw Error(u"%1：串口已打开"_s.arg(m_openName));

    auto *thread = new QThread;
    thread->setObjectName(u"serial reader"_s);
    auto *reader = new SerialReader(m_settings);
    reader->moveToThread(thread);
    // Once the thread has started, the reader is deleted when the thread finishes, so the later
    // failure path deletes only the thread.
    connect(thread, &QThread::finished, reader, &QObject::deleteLater);
    // Connected before the port opens, so that no chunk is read without a receiver.
    const quint64 session = ++m_session;
    connect(reader, &SerialReader::chunkRead, this, &SerialLink::chunkReceived, Qt::QueuedConnection);
    connect(reader, &SerialReader::failed, this,
            [this, session](const QString &why) { onReaderFailed(session, why); }, Qt::QueuedConnection);
    thread->start(QThread::TimeCriticalPriority);
    if (!thread->isRunning()) {
        delete reader;
        delete thread;
        throw Error(u"%1：无法启动读取线程"_s.arg(m_settings.portName));
    }

    QString reason;
    // Blocks until reader->open() has run on the worker thread and its returned reason has been
    // copied into reason.
    const bool invoked = QMetaObject::invokeMethod(
        reader, [reader] { return reader->open(); }, Qt::BlockingQueuedConnection, &reason);
    if (!invoked || !reason.isEmpty()) {
        thread->quit();
        thread->wait();
        delete thread;
        throw Error(reason.isEmpty() ? u"%1：无法启动读取线程"_s.arg(m_settings.portName) : reason);
    }

    m_thread = thread;
    m_reader = reader;
    m_openName = m_settings.portName;
    emit stateChanged(true);
}

void SerialLink::close()
{
    if (!isOpen())
        return;
    SerialReader *reader = m_reader;
    QMetaObject::invokeMethod(reader, [reader] { reader->close(); }, Qt::BlockingQueuedConnection);
    endReader();
    emit stateChanged(false);
}

void SerialLink::endReader()
{
    // Chunks the reader emitted are already queued to this thread and stay queued after it ends.
    ++m_session;
    m_thread->quit();
    // Waits at most 10 s; a thread still running then deletes itself when it finishes.
    m_thread->wait(QDeadlineTimer(kStopWaitMs));
    if (m_thread->isFinished())
        delete m_thread;
    else
        connect(m_thread, &QThread::finished, m_thread, &QObject::deleteLater);
    m_thread = nullptr;
    m_reader = nullptr;
}

void SerialLink::onReaderFailed(quint64 session, const QString &reason)
{
    if (session != m_session || !isOpen())
        return; // from a reader already stopped
    endReader();
    emit stateChanged(false);
    emit deviceFailed(reason);
}

} // namespace cbc
