// Start and Stop in the main window: what the operator is told, the enabled state of Start, the
// status bar, the patient panel's picture, and an import that Stop does not end.
#include "analyzer/stagedimport.h"
#include "app/station/importstation.h"
#include "messageboxcatcher.h"
#include "pty.h"
#include "records/datastore.h"
#include "simulatedtransmission.h"
#include "caserecords.h"
#include "signedin.h"
#include "tempstore.h"
#include "app/ui/maintoolbar.h"
#include "app/ui/mainwindow.h"

#include <QAction>
#include <QLabel>
#include <QProcess>
#include <QSqlQuery>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The main window on a fresh data store, with a case record current and coma1 naming a port.
struct Workstation
{
    // Members are built in declaration order, so the store exists before the window takes its
    // folder from t.dir.
    TempStore t;
    cbc::MainWindow window{cbc::DataFolder(t.dir.path())};

    // Signs in, stores the port under coma1 in the settings row, optionally posts a case record,
    // and only then attaches the store to the window, so the window sees the finished setup.
    explicit Workstation(const QString &port, bool withCaseRecord = true)
    {
        signInAs(*t.store, u"管理"_s); // the port is an administrator's
        cbc::Dataset &settings = t.store->settings();
        settings.setValue(u"coma1"_s, port);
        settings.post();
        if (withCaseRecord)
            caserecords::post(*t.store, u"start and stop"_s);
        window.attach(t.store.get(), nullptr, nullptr, nullptr);
    }

    // The toolbar's Start and Stop actions are triggered directly, as a click on them would be.
    QAction *start() const { return window.toolBar()->startAction; }
    QAction *stop() const { return window.toolBar()->stopAction; }
    // Reads the status bar label found by its object name; the tests compare it with the not-open
    // text or look for the port path in it.
    QString linkState() const { return window.findChild<QLabel *>(u"linkState"_s)->text(); }
    // The picture counts as shown when the patient panel's label holds a non-null pixmap.
    bool pictureShown() const { return !window.findChild<QLabel *>(u"Image1"_s)->pixmap().isNull(); }
    int rows(const QString &table) const { return caserecords::count(t.store->database(), table); }
};

} // namespace

class TestStartStop : public QObject
{
    Q_OBJECT

private slots:
    void startWithoutCaseRecord();
    void startWhileAnotherProgramHoldsThePort();
    void startThenStop();
    void stopWhenNeverOpened();
    void deviceFailingWhileOpen();
    void stopDoesNotEndAnImportInProgress();
};

void TestStartStop::startWithoutCaseRecord()
{
    Pty pty;
    Workstation w(pty.devicePath(), false);
    // Before any Start, the import's first bound is still the placeholder WBC_min.
    QCOMPARE(w.window.station().import().bounds().lower(0), u"WBC_min"_s);
    MessageBoxCatcher boxes;
    w.start()->trigger();
    QCOMPARE(boxes.texts(), QStringList{u"请选择病历"_s});
    // Start reloads the bounds before it refuses for lack of a case record.
    QCOMPARE(w.window.station().import().bounds().lower(0), u"4.0"_s); // reloaded all the same
    // The refusal leaves Start enabled and the status bar on the not-open text.
    QVERIFY(w.start()->isEnabled());
    QCOMPARE(w.linkState(), u"串口未打开"_s);
}

void TestStartStop::startWhileAnotherProgramHoldsThePort()
{
    Pty pty;
    QProcess holder;
    holder.start(QStringLiteral(CBCDESK_ANALYZER_SIM),
                 {u"--port"_s, pty.devicePath(), u"--count"_s, u"2"_s, u"--interval"_s, u"60"_s});
    QVERIFY(holder.waitForStarted());
    // A non-empty read means the simulator already holds the port.
    QVERIFY(!pty.read(5000, 1).isEmpty());

    Workstation w(pty.devicePath());
    MessageBoxCatcher boxes;
    w.start()->trigger();
    // Exactly one message box is shown, and Start stays enabled.
    QCOMPARE(boxes.texts(), QStringList{u"通讯端口错误"_s});
    QVERIFY(w.start()->isEnabled());
    w.start()->trigger(); // and may be given again
    // The second refused Start shows a second message, so a refusal never disables Start.
    QCOMPARE(boxes.texts().size(), 2);
    holder.kill();
    holder.waitForFinished();
}

void TestStartStop::startThenStop()
{
    Pty pty;
    Workstation w(pty.devicePath());
    MessageBoxCatcher boxes;
    w.start()->trigger();
    // A successful Start shows no message, disables Start, puts the port path in the status bar
    // and shows the picture.
    QVERIFY(boxes.texts().isEmpty());
    QVERIFY(!w.start()->isEnabled());
    QVERIFY(w.linkState().contains(pty.devicePath()));
    QVERIFY(w.pictureShown());

    // Stop reverses all of it: Start is enabled, the status shows the not-open text and the
    // picture is gone.
    w.stop()->trigger();
    QVERIFY(w.start()->isEnabled());
    QCOMPARE(w.linkState(), u"串口未打开"_s);
    QVERIFY(!w.pictureShown());
    QVERIFY(boxes.texts().isEmpty());
}

void TestStartStop::stopWhenNeverOpened()
{
    // The port name belongs to no device, and Stop is given without any Start before it.
    Workstation w(u"/dev/ttyNoSuchPort9"_s);
    MessageBoxCatcher boxes;
    w.stop()->trigger();
    QVERIFY(boxes.texts().isEmpty());
    QVERIFY(w.start()->isEnabled());
    QVERIFY(!w.pictureShown());
}

void TestStartStop::deviceFailingWhileOpen()
{
    Pty pty;
    Workstation w(pty.devicePath());
    MessageBoxCatcher boxes;
    w.start()->trigger();
    QVERIFY(!w.start()->isEnabled());

    pty.closeLine(); // the USB adapter is pulled
    // Waits for the message the failure raises; the 300 ms wait after it would catch a second
    // message.
    QVERIFY(QTest::qWaitFor([&] { return !boxes.texts().isEmpty(); }, 5000));
    QTest::qWait(300);
    QCOMPARE(boxes.texts(), QStringList{u"通讯端口错误"_s});
    // After the failure Start is enabled again, while the status bar still names the lost port.
    QVERIFY(w.start()->isEnabled());
    QVERIFY(w.linkState().contains(pty.devicePath()));
}

void TestStartStop::stopDoesNotEndAnImportInProgress()
{
    Pty pty;
    Workstation w(pty.devicePath());
    MessageBoxCatcher boxes;
    w.start()->trigger();
    QVERIFY(!w.start()->isEnabled());

    cbc::sim::TransmissionGenerator generator(4);
    // Writes the bytes of one generated transmission into the open port.
    QVERIFY(pty.write(generator.next(QDateTime::currentDateTime()).bytes));
    QTest::qWait(400); // the transmission has arrived and started the import
    QVERIFY(!w.window.station().import().received().isEmpty());
    // While the import is in progress, nothing is in shuju yet.
    QCOMPARE(w.rows(u"shuju"_s), 0);
    // Stop comes while the import is in progress. The import still completes afterwards: bl_suju
    // reaches 20 rows, shuju gets its one row, and no message appears.
    w.stop()->trigger();
    QVERIFY(QTest::qWaitFor([&] { return w.rows(u"bl_suju"_s) == 20; }, 10000));
    QCOMPARE(w.rows(u"shuju"_s), 1);
    QVERIFY(boxes.texts().isEmpty());
}

QTEST_MAIN(TestStartStop)
#include "test_startstop.moc"
