#pragma once

#include <QProcess>
#include <QString>
#include <QTest>

// The throwaway PostgreSQL server a _postgres test runs against (scripts/test-postgres), stopped and
// started again from inside the test: a server that goes away and comes back.
struct TestServer
{
    static QString stateFolder() { return qEnvironmentVariable("CBCDESK_POSTGRES_STATE"); }

    static bool control(const char *command)
    {
        QProcess script;
        script.setProcessChannelMode(QProcess::ForwardedChannels);
        script.start(QStringLiteral(CBCDESK_POSTGRES_SCRIPT), {QString::fromLatin1(command), stateFolder()});
        return script.waitForFinished(120000) && script.exitStatus() == QProcess::NormalExit && script.exitCode() == 0;
    }
    static bool stop() { return control("server-stop"); }
    static bool start() { return control("server-start"); }
};

// Starts the server again when a test ends while it is stopped, so the next test finds it.
class ServerOutage
{
public:
    ServerOutage() { m_stopped = TestServer::stop(); }
    ~ServerOutage() { end(); }
    ServerOutage(const ServerOutage &) = delete;
    ServerOutage &operator=(const ServerOutage &) = delete;
    bool began() const { return m_stopped; }
    bool end()
    {
        if (m_stopped)
            m_stopped = !TestServer::start();
        return !m_stopped;
    }

private:
    bool m_stopped = false;
};
