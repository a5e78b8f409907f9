// Start and Stop of the serial link: the order of their steps, what the operator is told, and the
// state Start's enabled state and the status line show.
#include "common/error.h"
#include "link/seriallink.h"
#include "link/serialcontrol.h"
#include "pty.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The window's side of Start: a case record may be current, the settings row names a port.
struct Window
{
    int boundLoads = 0;
    QString recordNo = u"7"_s;
    QString coma1;
    cbc::SerialLink link;
    cbc::SerialControl control{link,
                               {[this] { ++boundLoads; }, [this] { return recordNo; }, [this] { return coma1; }}};

    // What Start tells the operator; empty when the port opened.
    QString start()
    {
        try {
            control.start();
            return {};
        } catch (const cbc::Error &refusal) {
            return refusal.text();
        }
    }
};

} // namespace

class TestSerialControl : public QObject
{
    Q_OBJECT

private slots:
    void startWithoutCaseRecord();
    void startOnAPortThatFails();
    void startAndStop();
    void stopWhenNeverOpened();
    void deviceFailingWhileOpenIsReportedOnce();
};

void TestSerialControl::startWithoutCaseRecord()
{
    Pty pty;
    Window w;
    w.coma1 = pty.devicePath();
    w.recordNo.clear();
    QCOMPARE(w.start(), u"请选择病历"_s);
    QCOMPARE(w.boundLoads, 1); // the bounds are loaded before the check
    QVERIFY(!w.link.isOpen());
    QVERIFY(w.control.isStartEnabled());
}

void TestSerialControl::startOnAPortThatFails()
{
    Window w;
    QSignalSpy enabled(&w.control, &cbc::SerialControl::startEnabledChanged);
    w.coma1 = u"/dev/ttyNoSuchPort9"_s;
    QCOMPARE(w.start(), u"通讯端口错误"_s);
    QVERIFY(w.control.lastError().startsWith(u"/dev/ttyNoSuchPort9："_s));
    QVERIFY(w.control.isStartEnabled());
    QCOMPARE(enabled.count(), 0);

    // The name in the settings row is read at every Start: a corrected one works at once.
    Pty pty;
    w.coma1 = pty.devicePath();
    QCOMPARE(w.start(), QString());
    QVERIFY(w.link.isOpen());
    QCOMPARE(w.link.baudRate(), 19200);
    QCOMPARE(w.link.byteSize(), 8);
    QCOMPARE(w.boundLoads, 2);
}

void TestSerialControl::startAndStop()
{
    Pty pty;
    Window w;
    w.coma1 = pty.devicePath();
    QSignalSpy enabled(&w.control, &cbc::SerialControl::startEnabledChanged);
    QSignalSpy state(&w.control, &cbc::SerialControl::stateTextChanged);

    QCOMPARE(w.start(), QString());
    QVERIFY(!w.control.isStartEnabled());
    QCOMPARE(enabled.takeLast().first().toBool(), false);
    QVERIFY(state.takeLast().first().toString().contains(pty.devicePath()));

    w.control.stop();
    QVERIFY(w.control.isStartEnabled());
    QCOMPARE(enabled.takeLast().first().toBool(), true);
    QCOMPARE(state.takeLast().first().toString(), u"串口未打开"_s);
}

void TestSerialControl::stopWhenNeverOpened()
{
    Window w;
    QSignalSpy enabled(&w.control, &cbc::SerialControl::startEnabledChanged);
    QSignalSpy failures(&w.control, &cbc::SerialControl::failureReported);
    w.control.stop();
    QCOMPARE(enabled.count(), 1);
    QCOMPARE(enabled.first().first().toBool(), true);
    QCOMPARE(failures.count(), 0);
}

void TestSerialControl::deviceFailingWhileOpenIsReportedOnce()
{
    Pty pty;
    Window w;
    w.coma1 = pty.devicePath();
    QSignalSpy enabled(&w.control, &cbc::SerialControl::startEnabledChanged);
    QSignalSpy failures(&w.control, &cbc::SerialControl::failureReported);
    QCOMPARE(w.start(), QString());

    pty.closeLine();
    QVERIFY(failures.wait(5000));
    QTest::qWait(300);
    QCOMPARE(failures.count(), 1);
    QCOMPARE(failures.first().first().toString(), u"通讯端口错误"_s);
    QVERIFY(w.control.isStartEnabled());
    QCOMPARE(enabled.last().first().toBool(), true);
    QVERIFY(w.control.stateText().contains(pty.devicePath()));
    QVERIFY(!w.control.lastError().isEmpty());
}

QTEST_GUILESS_MAIN(TestSerialControl)
#include "test_serialcontrol.moc"
