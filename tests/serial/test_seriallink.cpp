// The serial link on real ttys: chunking, what is delivered, opening, stopping and a failing device.
#include "link/seriallink.h"
#include "common/error.h"
#include "pty.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryFile>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Records the chunks the link delivers, in order.
struct Received
{
    QList<QByteArray> chunks;

    // The link is the connection's context object, so the connection is dropped when the link is
    // destroyed; each chunkReceived payload is appended as it is emitted.
    explicit Received(cbc::SerialLink &link)
    {
        QObject::connect(&link, &cbc::SerialLink::chunkReceived, &link,
                         [this](const QByteArray &chunk) { chunks.append(chunk); });
    }
    // Joining the chunks gives everything delivered in order, whatever the cut points, so callers
    // can compare it with what was written.
    QByteArray bytes() const { return chunks.join(); }
    // Only the chunk lengths are kept here, so a test can check the cut points apart from the
    // content, e.g. {2048, 2048, 904} for a 5000-byte burst.
    QList<int> sizes() const
    {
        QList<int> out;
        for (const QByteArray &c : chunks)
            out.append(int(c.size()));
        return out;
    }
    // qWaitFor runs the event loop, so queued chunkReceived signals get through; it returns false
    // on timeout. The >= test is also met when surplus bytes arrive, so callers compare the exact
    // bytes afterwards.
    bool waitFor(qsizetype total, int timeoutMs = 5000)
    {
        return QTest::qWaitFor([&] { return bytes().size() >= total; }, timeoutMs);
    }
};

// Bytes of every value but the two flow control characters, repeated to the length asked.
QByteArray pattern(int size, int offset = 0)
{
    QByteArray out;
    out.reserve(size);
    // The counter i runs separately from the output length because skipped values append nothing.
    // With size 20 and offset 0, bytes 0x00 to 0x10 come first, 0x11 is skipped, then 0x12, then
    // 0x13 is skipped, then 0x14 and 0x15 make the twentieth byte.
    for (int i = 0; out.size() < size; ++i) {
        // Masking with 0xff wraps the value, so a pattern longer than 254 bytes repeats the same
        // 254-byte cycle.
        const char c = char((i + offset) & 0xff);
        if (c != 0x11 && c != 0x13)
            out.append(c);
    }
    return out;
}

// The port name must be set before open. open throws cbc::Error when it refuses, and nothing here
// catches it, so a refusal ends the calling test.
void startOn(cbc::SerialLink &link, const Pty &pty)
{
    link.setPortName(pty.devicePath());
    link.open();
}

} // namespace

class TestSerialLink : public QObject
{
    Q_OBJECT

private slots:
    void chunking_data();
    void chunking();
    void deliveredBytes_data();
    void deliveredBytes();
    void bytesOutsideStartAndStopNeverDelivered();
    void chunksReadBeforeStopAreStillDelivered();
    void stopWhenNeverOpenedAndStartWhenOpen();
    void startFailures_data();
    void startFailures();
    void portHeldByAnotherProgram();
    void deviceFailingWhileOpenEndsTheLink();
};

void TestSerialLink::chunking_data()
{
    QTest::addColumn<QList<int>>("bursts");
    QTest::addColumn<int>("pauseMs");
    QTest::addColumn<bool>("atLineSpeed");
    QTest::addColumn<QList<int>>("chunks");

    // 5000 bytes split as 2048 + 2048 + 904, so a chunk never exceeds 2048 bytes, whether the
    // bytes come at once or at line speed.
    QTest::newRow("a 5000-byte burst at once") << QList<int>{5000} << 0 << false << QList<int>{2048, 2048, 904};
    QTest::newRow("a 5000-byte burst at line speed") << QList<int>{5000} << 0 << true << QList<int>{2048, 2048, 904};
    // The pause between bursts makes each burst a chunk of its own, even though together they
    // would fit in one.
    QTest::newRow("two bursts 150 ms apart") << QList<int>{300, 300} << 150 << false << QList<int>{300, 300};
    // 700 and 500 are both below the 2048 cap, so each line-speed burst still comes as one chunk.
    QTest::newRow("two line-speed bursts 150 ms apart") << QList<int>{700, 500} << 150 << true << QList<int>{700, 500};
    // Exactly the cap gives a single chunk, with no empty chunk after it.
    QTest::newRow("exactly 2048 bytes") << QList<int>{2048} << 0 << false << QList<int>{2048};
    QTest::newRow("a single byte") << QList<int>{1} << 0 << false << QList<int>{1};
}

void TestSerialLink::chunking()
{
    QFETCH(QList<int>, bursts);
    QFETCH(int, pauseMs);
    QFETCH(bool, atLineSpeed);
    QFETCH(QList<int>, chunks);

    Pty pty;
    QVERIFY(pty.isValid());
    cbc::SerialLink link;
    Received received(link);
    startOn(link, pty);

    QByteArray sent;
    for (int i = 0; i < bursts.size(); ++i) {
        if (i > 0)
            QThread::msleep(pauseMs);
        // Offsetting the second burst by 7 makes its bytes differ from the first, so chunks joined
        // in the wrong order fail the byte comparison.
        const QByteArray burst = pattern(bursts[i], i * 7);
        QVERIFY(atLineSpeed ? pty.writeAtLineSpeed(burst) : pty.write(burst));
        sent += burst;
    }
    // Waiting three idle periods after all bytes have arrived lets a stray extra or empty chunk
    // show up before the sizes are compared.
    QVERIFY(received.waitFor(sent.size()));
    QTest::qWait(3 * cbc::SerialReader::kIdleMs); // nothing more may follow
    link.close();
    QCOMPARE(received.sizes(), chunks);
    QCOMPARE(received.bytes(), sent);
}

void TestSerialLink::deliveredBytes_data()
{
    QTest::addColumn<QByteArray>("written");
    QTest::addColumn<QByteArray>("delivered");

    // 254 bytes of the pattern is every byte value once, all except 0x11 and 0x13.
    const QByteArray others = pattern(254);
    QTest::newRow("every other byte value unchanged, NUL, CR and LF included") << others << others;
    // The literal is split after each control byte because a hex escape would otherwise swallow
    // the following letter: "\x11B" would be read as one escape. Of the 8 bytes, only the 4
    // letters remain.
    QTest::newRow("DC1 and DC3 never delivered") << "A\x11" "B\x13" "C\x13\x11" "D"_ba << "ABCD"_ba;
}

void TestSerialLink::deliveredBytes()
{
    QFETCH(QByteArray, written);
    QFETCH(QByteArray, delivered);

    Pty pty;
    QVERIFY(pty.isValid());
    cbc::SerialLink link;
    Received received(link);
    startOn(link, pty);
    QVERIFY(pty.write(written));
    // waitFor stops once the expected count is reached. The idle wait that follows makes any
    // surplus bytes part of the comparison.
    QVERIFY(received.waitFor(delivered.size()));
    QTest::qWait(3 * cbc::SerialReader::kIdleMs);
    QCOMPARE(received.bytes(), delivered);
}

void TestSerialLink::bytesOutsideStartAndStopNeverDelivered()
{
    Pty pty;
    QVERIFY(pty.isValid());
    cbc::SerialLink link;
    Received received(link);

    // The 50 ms sleep lets these bytes reach the tty before the link opens, and none of them may
    // show up in the chunks.
    QVERIFY(pty.write("before the first start"_ba));
    QThread::msleep(50);
    startOn(link, pty);
    QVERIFY(pty.write("first"_ba));
    // 5 is the length of "first"; 11 below adds the 6 of "second".
    QVERIFY(received.waitFor(5));
    QTest::qWait(2 * cbc::SerialReader::kIdleMs);
    link.close();

    QVERIFY(pty.write("between stop and start"_ba));
    QThread::msleep(50);
    link.open();
    QVERIFY(pty.write("second"_ba));
    QVERIFY(received.waitFor(11));
    QTest::qWait(2 * cbc::SerialReader::kIdleMs);
    link.close();

    // Each write comes as exactly one chunk, and nothing written while the link was closed
    // appears.
    QCOMPARE(received.chunks, (QList<QByteArray>{"first"_ba, "second"_ba}));
}

void TestSerialLink::chunksReadBeforeStopAreStillDelivered()
{
    Pty pty;
    QVERIFY(pty.isValid());
    cbc::SerialLink link;
    Received received(link);
    startOn(link, pty);

    // 3000 bytes are cut into 2048 and then 952.
    const QByteArray sent = pattern(3000);
    QVERIFY(pty.write(sent));
    // The reader cuts both chunks while this thread does not look at its events.
    QThread::msleep(4 * cbc::SerialReader::kIdleMs);
    // The thread slept without running the event loop, so both chunks are still queued when close
    // runs; the empty list below shows that.
    link.close();
    QVERIFY(!link.isOpen());
    QVERIFY(received.chunks.isEmpty());

    // The queued chunks are delivered after close, so close does not drop chunks that were already
    // read.
    QVERIFY(received.waitFor(sent.size()));
    QCOMPARE(received.sizes(), (QList<int>{2048, 952}));
    QCOMPARE(received.bytes(), sent);
}

void TestSerialLink::stopWhenNeverOpenedAndStartWhenOpen()
{
    cbc::SerialLink link;
    QSignalSpy state(&link, &cbc::SerialLink::stateChanged);
    // Closing a link that was never opened, even twice, emits no stateChanged.
    link.close();
    link.close();
    QVERIFY(!link.isOpen());
    QCOMPARE(state.count(), 0);

    Pty pty;
    QVERIFY(pty.isValid());
    Received received(link);
    startOn(link, pty);
    QVERIFY(link.isOpen());
    QCOMPARE(link.openPortName(), pty.devicePath());
    // A second open while open throws cbc::Error.
    QVERIFY_THROWS_EXCEPTION(cbc::Error, link.open());
    QVERIFY(link.isOpen()); // the refused second Start leaves the first one reading
    QVERIFY(pty.write("still reading"_ba));
    // 13 is the length of "still reading".
    QVERIFY(received.waitFor(13));
    link.close();
    QVERIFY(link.openPortName().isEmpty());
    // Only the first open and the final close changed state; the refused open added nothing.
    QCOMPARE(state.count(), 2);
}

void TestSerialLink::startFailures_data()
{
    QTest::addColumn<QString>("portName");

    QTest::newRow("no port name") << QString();
    QTest::newRow("a name no device bears") << u"/dev/ttyNoSuchPort9"_s;
    QTest::newRow("COM2 where there is none") << u"COM2"_s;
    QTest::newRow("a device that is not a serial port") << u"/dev/null"_s;
}

void TestSerialLink::startFailures()
{
    QFETCH(QString, portName);

    cbc::SerialLink link;
    QSignalSpy state(&link, &cbc::SerialLink::stateChanged);
    link.setPortName(portName);
    try {
        link.open();
        // Reaching this line means open returned normally for a name that should be refused.
        QFAIL("StartComm opened a port it should have refused");
    } catch (const cbc::Error &e) {
        QVERIFY(!e.text().isEmpty());
    }
    QVERIFY(!link.isOpen());
    // A refused open emits no stateChanged, and the close that follows must be harmless.
    QCOMPARE(state.count(), 0);
    link.close();
}

void TestSerialLink::portHeldByAnotherProgram()
{
    Pty pty;
    QVERIFY(pty.isValid());
    // The analyzer simulator holds the port while it waits between two transmissions.
    QProcess holder;
    // The simulator program whose path the build macro gives is pointed at the same tty, so it
    // holds the port this link then tries to open.
    holder.start(QStringLiteral(CBCDESK_ANALYZER_SIM),
                 {u"--port"_s, pty.devicePath(), u"--count"_s, u"2"_s, u"--interval"_s, u"60"_s});
    QVERIFY(holder.waitForStarted());
    QVERIFY(!pty.read(5000, 1).isEmpty()); // it has the port and is sending

    cbc::SerialLink link;
    link.setPortName(pty.devicePath());
    QVERIFY_THROWS_EXCEPTION(cbc::Error, link.open());
    QVERIFY(!link.isOpen());

    // Waiting for the process to finish makes sure the port is released before open is tried
    // again.
    holder.kill();
    holder.waitForFinished();
    link.open(); // free again: Start may simply be given once more
    QVERIFY(link.isOpen());
}

void TestSerialLink::deviceFailingWhileOpenEndsTheLink()
{
    Pty pty;
    QVERIFY(pty.isValid());
    cbc::SerialLink link;
    QList<QString> events;
    // Chunk text and the failure go into one list, so the test can check the order: the last bytes
    // arrive before the failure is reported.
    connect(&link, &cbc::SerialLink::chunkReceived, this,
            [&](const QByteArray &chunk) { events.append(QString::fromLatin1(chunk)); });
    connect(&link, &cbc::SerialLink::deviceFailed, this, [&](const QString &) { events.append(u"failed"_s); });
    QSignalSpy state(&link, &cbc::SerialLink::stateChanged);
    startOn(link, pty);

    QVERIFY(pty.write("last words"_ba));
    // The short sleep lets the bytes reach the link before the line is closed.
    QThread::msleep(20);
    pty.closeLine();
    QVERIFY(QTest::qWaitFor([&] { return events.contains(u"failed"_s); }, 5000));
    QTest::qWait(300); // reported once only
    QCOMPARE(events, (QList<QString>{u"last words"_s, u"failed"_s}));
    QVERIFY(!link.isOpen());
    // The two state changes are the open and the close caused by the failure. The last one carries
    // false, meaning closed.
    QCOMPARE(state.count(), 2);
    QCOMPARE(state.last().first().toBool(), false);
    link.close(); // Stop after the failure is harmless
    QCOMPARE(state.count(), 2);
}

QTEST_GUILESS_MAIN(TestSerialLink)
#include "test_seriallink.moc"
