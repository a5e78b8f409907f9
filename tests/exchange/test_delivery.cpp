/*
 * Exercises delivery of queued outbox messages to an HL7 listener over local TCP, both through the
 * cbcdesk send command and through the in-process OutboxSender in continuous mode. A Folder
 * provisions a temporary data folder, queues released result sets and reads the outbox back. An
 * hl7peer::Listener on a free port answers with a chosen code and records what it received. The
 * tests check what arrives and in which order, and what stays in the outbox after acceptance,
 * refusal, no answer, a stopped listener and a killed sender.
 */
#include "app/provisioning.h"
#include "caserecords.h"
#include "commandrun.h"
#include "common/datafolder.h"
#include "exchange/outboxsender.h"
#include "hl7peer.h"
#include "records/datastore.h"
#include "records/outbox.h"
#include "signedin.h"
#include "testdatabase.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

using namespace Qt::StringLiterals;

namespace {

// A data folder whose outbox holds `count` released result sets, and a port for the listener.
struct Folder
{
    QTemporaryDir dir;
    cbc::DataFolder folder{dir.path()};
    // The port is chosen once when the Folder is built, and both the listener and the send
    // arguments use it.
    quint16 port = hl7peer::freePort();
    // This is the file the listener writes the received messages to.
    QString receivedFile = dir.filePath(u"received.jsonl"_s);

    Folder() { cbc::provisionDataFolder(folder, spec()); }

    cbc::ConnectionSpec spec() const { return TestDatabase::spec(folder); }

    // Queues `count` more messages; returns their control ids in order.
    QStringList queue(int count) const
    {
        cbc::DataStore store(spec());
        cbc::OutboxRepository outbox(store.db());
        QStringList ids;
        for (int i = 0; i < count; ++i) {
            // The name holds HL7 separators, so each sent message has to escape them. Each record
            // gets its own name and sample number from i.
            const QString no = caserecords::add(store.database(), u"病人|%1^"_s.arg(i), QDate(2026, 12, 13));
            const qint64 set = caserecords::addResultSet(store.database(), no, u"%1"_s.arg(i)).toLongLong();
            // queueRelease returns the new message's id, and its control id is read back so the
            // tests can match it against what the listener got.
            ids << outbox.message(outbox.queueRelease(set))->controlId;
        }
        return ids;
    }

    QList<cbc::OutboxMessage> outbox() const
    {
        cbc::DataStore store(spec());
        return cbc::OutboxRepository(store.db()).all();
    }

    QStringList sendArguments() const
    {
        return QStringList{u"send"_s, u"--data-dir"_s, dir.path(), u"--to"_s, u"127.0.0.1:%1"_s.arg(port),
                           u"--timeout"_s, u"2"_s};
    }
    CommandRun send() const { return runCbcdesk(sendArguments()); }
};

// Turns the raw received messages into their control ids, keeping the order of arrival.
QStringList controlIds(const QList<QByteArray> &messages)
{
    QStringList ids;
    for (const QByteArray &m : messages)
        ids << hl7peer::controlIdOf(m);
    return ids;
}

} // namespace

class TestDelivery : public QObject
{
    Q_OBJECT

private slots:
    void theListenersAnswer_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("exitStatus");
        QTest::addColumn<int>("received"); // of 3
        QTest::addColumn<int>("waiting");
        QTest::addColumn<int>("refused");
        // With AA, all three messages arrive and are removed. With AE, all three arrive and stay
        // refused. With no answer, the run stops after the first message, so one arrives and all
        // three stay waiting.
        QTest::newRow("AA: delivered, removed") << u"AA"_s << 0 << 3 << 0 << 0;
        QTest::newRow("AE: refused, kept with the reason") << u"AE"_s << 1 << 3 << 0 << 3;
        QTest::newRow("no answer: kept waiting, the run ends") << u"none"_s << 1 << 1 << 3 << 0;
    }
    void theListenersAnswer()
    {
        QFETCH(QString, answer);
        Folder f;
        const QStringList queued = f.queue(3);
        hl7peer::Listener listener(f.port, answer, f.receivedFile);
        QVERIFY(listener.ready());
        const CommandRun run = f.send();
        QTEST(run.status, "exitStatus");
        const QList<QByteArray> received = listener.received();
        QTEST(int(received.size()), "received");
        // The messages that arrived must be the first ones queued, in queue order.
        QCOMPARE(controlIds(received), queued.mid(0, received.size()));
        const QList<cbc::OutboxMessage> left = f.outbox();
        int waiting = 0;
        int refused = 0;
        for (const cbc::OutboxMessage &m : left) {
            if (m.state == cbc::OutboxMessage::State::Refused) {
                ++refused;
                // The refusal reason given by the listener is kept on the stored message.
                QCOMPARE(m.reason, u"Patient unknown"_s);
            } else {
                ++waiting;
            }
        }
        QTEST(waiting, "waiting");
        QTEST(refused, "refused");
        // The message that went unanswered has one attempt counted.
        if (answer == u"none"_s)
            QCOMPARE(left.first().attempts, 1);
    }

    // The listener goes away mid-queue and comes back: nothing is lost, and what is sent again
    // carries the control id it was queued with.
    void aListenerStoppedAndStartedAgain()
    {
        Folder f;
        QStringList queued = f.queue(2);
        hl7peer::Listener listener(f.port, u"AA"_s, f.receivedFile);
        QVERIFY(listener.ready());
        // The first two messages are delivered and removed before the listener stops.
        QCOMPARE(f.send().status, 0);
        queued += f.queue(2);
        listener.stop();
        const CommandRun refused = f.send();
        QCOMPARE(refused.status, 1);
        // With nothing listening, the run fails and names the target in its error, and both new
        // messages stay queued.
        QVERIFY2(refused.err.contains(u"127.0.0.1"_s), qPrintable(refused.err));
        QCOMPARE(f.outbox().size(), 2);
        listener.start();
        QVERIFY(listener.ready());
        QCOMPARE(f.send().status, 0);
        // The listener's record spans the stop and the restart, so all four messages must show in
        // queue order.
        QCOMPARE(controlIds(listener.received()), queued);
        QVERIFY(f.outbox().isEmpty());
    }

    // SIGKILL of the sender at any moment loses nothing; a message sent again keeps its control id.
    void aKilledSenderLosesNothing_data()
    {
        QTest::addColumn<int>("killAfterMs");
        // The kill times reach from before the first message to well into the run of 25.
        for (int ms : {0, 30, 80, 150, 300, 600})
            QTest::newRow(qPrintable(u"%1 ms"_s.arg(ms))) << ms;
    }
    void aKilledSenderLosesNothing()
    {
        QFETCH(int, killAfterMs);
        Folder f;
        const QStringList queued = f.queue(25);
        hl7peer::Listener listener(f.port, u"AA"_s, f.receivedFile);
        QVERIFY(listener.ready());
        QProcess sender;
        // The same send command runs as a separate process so that it can be killed midway.
        sender.start(QStringLiteral(CBCDESK_BINARY), f.sendArguments());
        QVERIFY(sender.waitForStarted());
        QTest::qWait(killAfterMs);
        // A sender that already ended has no id any more: kill(0) would hit this test's own group.
        if (const qint64 pid = sender.processId(); pid > 0)
            ::kill(pid_t(pid), SIGKILL);
        sender.waitForFinished();
        // Whatever the kill left waiting goes now.
        QCOMPARE(f.send().status, 0);
        QVERIFY(f.outbox().isEmpty());
        const QStringList received = controlIds(listener.received());
        // A message sent but not yet removed when the kill came may arrive twice. With duplicates
        // dropped and the ids put in queue order, the list must equal the queued one, so nothing
        // is missing.
        QStringList distinct = received;
        distinct.removeDuplicates();
        std::sort(distinct.begin(), distinct.end(), [&](const QString &a, const QString &b) {
            return queued.indexOf(a) < queued.indexOf(b);
        });
        QCOMPARE(distinct, queued);
    }

    // The window's sender: a listener that is down is tried again, with growing waits, until it answers.
    void theWindowsSenderRetriesUntilDelivered()
    {
        Folder f;
        const QStringList queued = f.queue(2);
        cbc::DataStore store(f.spec());
        cbc::OutboxSender sender(store.db(), cbc::OutboxSender::Mode::Continuous,
                                 cbc::DeliveryTarget{u"127.0.0.1"_s, f.port, {}});
        // These short waits keep the retry sequence inside the test's time.
        sender.setAnswerTimeout(std::chrono::milliseconds(1000));
        sender.setFirstRetryWait(std::chrono::milliseconds(200));
        sender.setIdleCheck(std::chrono::milliseconds(100));
        sender.start();
        QTest::qWait(700); // refused connections: waits of 200, 400 ms
        QCOMPARE(cbc::OutboxRepository(store.db()).counts().waiting, 2);
        // Within 700 ms, at least two connection attempts must have been made and counted.
        QVERIFY(cbc::OutboxRepository(store.db()).all().first().attempts >= 2);
        hl7peer::Listener listener(f.port, u"AA"_s, f.receivedFile);
        QVERIFY(listener.ready());
        // Waits up to 10 s for a retry to reach the listener that has now started.
        QTRY_COMPARE_WITH_TIMEOUT(cbc::OutboxRepository(store.db()).counts().waiting, 0, 10000);
        QCOMPARE(controlIds(listener.received()), queued);
    }
};

QTEST_GUILESS_MAIN(TestDelivery)
#include "test_delivery.moc"
