// What is stored in the settings dialog takes effect at the next Start, and not before.
#include "analyzer/stagedimport.h"
#include "app/station/importstation.h"
#include "app/ui/maintoolbar.h"
#include "app/ui/mainwindow.h"
#include "messageboxcatcher.h"
#include "../serial/pty.h"
#include "records/datastore.h"
#include "records/ui/datasetgrid.h"
#include "records/useraccounts.h"
#include "settings/ui/portlistbox.h"
#include "settings/ui/settingsdialog.h"
#include "signedin.h"
#include "tempstore.h"
#include "typing.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Members are built in declaration order: the store, then the window on its folder, then the
// dialog, which has the window as its Qt parent and so is deleted with it.
struct Workstation
{
    TempStore t;
    cbc::MainWindow window{cbc::DataFolder(t.dir.path())};
    cbc::SettingsDialog *dialog = new cbc::SettingsDialog(&window);

    Workstation()
    {
        signInAs(*t.store, u"管理"_s); // the port and the ranges are an administrator's
        // The case record is written straight through the dataset with a name and today's date, so
        // Start has a current case record.
        cbc::Dataset &cases = t.store->caseRecords();
        cases.open();
        cases.insert();
        cases.setValue(u"name"_s, u"settings"_s);
        cases.setValue(u"date"_s, QDate::currentDate());
        cases.post();
        // The dialog is bound to the store before the window is attached to both, and it is shown
        // so the test can click and type into it.
        dialog->bind(*t.store);
        window.attach(t.store.get(), dialog, nullptr, nullptr);
        dialog->show();
    }

    // Each waits until the link has settled, so the next command finds Start enabled or not as it should.
    bool start()
    {
        window.toolBar()->startAction->trigger();
        // qWaitFor gives up after its default timeout and returns false, so a Start that never
        // disables Start fails the calling QVERIFY.
        return QTest::qWaitFor([this] { return !window.toolBar()->startAction->isEnabled(); });
    }
    bool stop()
    {
        window.toolBar()->stopAction->trigger();
        // Waits for the opposite condition, Start enabled again.
        return QTest::qWaitFor([this] { return window.toolBar()->startAction->isEnabled(); });
    }
    QString linkState() const { return window.findChild<QLabel *>(u"linkState"_s)->text(); }
};

} // namespace

class TestSettingsAtStart : public QObject
{
    Q_OBJECT

private slots:
    void typedPortIsUsedAtTheNextStart()
    {
        // Two ttys make it clear which of the two stored ports a Start opened.
        Pty first;
        Pty second;
        Workstation w;
        typeInto(w.dialog->portBox, first.devicePath());
        QTest::mouseClick(w.dialog->saveSettingsButton, Qt::LeftButton);
        MessageBoxCatcher boxes;
        QVERIFY(w.start());
        QVERIFY(w.linkState().contains(first.devicePath()));

        typeInto(w.dialog->portBox, second.devicePath());
        QTest::mouseClick(w.dialog->saveSettingsButton, Qt::LeftButton);
        QVERIFY(w.linkState().contains(first.devicePath())); // the open port stays until Stop
        QVERIFY(w.stop());
        QVERIFY(w.start());
        // After Stop, the next Start opens the second port saved while the first was open.
        QVERIFY(w.linkState().contains(second.devicePath()));
        QVERIFY(w.stop());
        QVERIFY(boxes.texts().isEmpty());
    }

    void rangeIsUsedAtTheNextStartAndNotBefore()
    {
        Pty pty;
        Workstation w;
        // The port is stored through the settings dataset directly, bypassing the dialog's port
        // box.
        w.t.store->settings().setValue(u"coma1"_s, pty.devicePath());
        w.t.store->settings().post();
        MessageBoxCatcher boxes;
        QVERIFY(w.start());
        // Start loads the stored WBC range, whose lower bound is 4.0.
        QCOMPARE(w.window.station().import().bounds().lower(0), u"4.0"_s);
        QVERIFY(w.stop());

        // Start walked the ranges to their last row; the operator picks WBC in the list.
        cbc::DatasetGrid *list = w.dialog->rangeList;
        // Clicks the centre of the first row's first cell so that WBC becomes the current range.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
        QCOMPARE(w.dialog->lowerBoundEdit->text(), u"4.0"_s);
        QTest::mouseClick(w.dialog->editRangeButton, Qt::LeftButton);
        typeInto(w.dialog->lowerBoundEdit, u"3.5"_s);
        typeInto(w.dialog->upperBoundEdit, u"9.5"_s);
        QTest::mouseClick(w.dialog->saveRangeButton, Qt::LeftButton);
        // Saving the range does not change the bounds the import already holds; they stay at 4.0
        // and 10.0 until the next Start.
        QCOMPARE(w.window.station().import().bounds().lower(0), u"4.0"_s);
        QCOMPARE(w.window.station().import().bounds().upper(0), u"10.0"_s);

        QVERIFY(w.start());
        QCOMPARE(w.window.station().import().bounds().lower(0), u"3.5"_s);
        QCOMPARE(w.window.station().import().bounds().upper(0), u"9.5"_s);
        QVERIFY(w.stop());
        QVERIFY(boxes.texts().isEmpty());
    }
};

QTEST_MAIN(TestSettingsAtStart)
#include "test_settingsatstart.moc"
