#include "analyzer/pendingcapture.h"
#include "analyzer/stagedimport.h"
#include "windowrig.h"
#include "messageboxcatcher.h"
#include "records/datastore.h"
#include "app/ui/criticalmessage.h"
#include "app/ui/mainwindow.h"
#include "app/ui/maintoolbar.h"
#include "db/tables.h"
#include "records/criticalvalues.h"
#include "records/patientranges.h"
#include "records/ui/datasetgrid.h"
#include "records/ui/patientpanel.h"
#include "records/ui/recordviews.h"
#include "records/ui/searchpage.h"
#include "signedin.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>

using namespace Qt::StringLiterals;

// The main window owns an import station: what arrives on the serial line is stored under the
// current case record and shown to the operator.
class TestWindowImport : public QObject
{
    Q_OBJECT

    static QByteArray histogramFile(const WindowRig &w, const QString &name)
    {
        QFile file(cbc::DataFolder(w.t.dir.path()).histogramText(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("missing");
    }

    static int drawnTotal(const WindowRig &w)
    {
        int points = 0;
        for (const cbc::Histogram histogram : {cbc::Histogram::Wbc, cbc::Histogram::Rbc, cbc::Histogram::Plt})
            points += w.drawnPoints(histogram);
        return points;
    }

private slots:
    // Whatever makes another case record current, the lists, the charts and temp/ show its results or
    // nothing: 新建病历, the arrow keys, deleting the record that has results.
    void chartsAndHistogramFilesFollowTheCurrentRecord()
    {
        WindowRig w;
        cbc::DataFolder(w.t.dir.path()).createFolders();
        cbc::RecordViews *views = w.window.recordViews();
        w.receive(Fixture::get().bytes);
        QVERIFY(drawnTotal(w) > 0);

        w.window.toolBar()->newCaseRecordAction->trigger();
        QCOMPARE(drawnTotal(w), 0);
        QCOMPARE(views->resultSetList->model()->rowCount(), 0);
        QCOMPARE(views->resultGrid->model()->rowCount(), 0);
        QCOMPARE(histogramFile(w, u"wbc.txt"_s), QByteArray());

        views->searchPage->caseRecordList->setFocus();
        QTest::keyClick(views->searchPage->caseRecordList, Qt::Key_Up);
        QCOMPARE(views->resultGrid->model()->rowCount(), 20);
        QVERIFY(drawnTotal(w) > 0);
        QVERIFY(!histogramFile(w, u"wbc.txt"_s).isEmpty());

        MessageBoxCatcher yes(QMessageBox::Yes);
        w.window.toolBar()->deleteCaseRecordAction->trigger();
        QCOMPARE(w.t.store->caseRecords().rowCount(), 1);
        QCOMPARE(drawnTotal(w), 0);
        QCOMPARE(views->resultGrid->model()->rowCount(), 0);
        QCOMPARE(histogramFile(w, u"wbc.txt"_s), QByteArray());
    }

    // 删除 of a result set, answered 是, leaves no chart and no histogram file of it behind.
    void deletingAResultSetClearsItsChartsAndFiles()
    {
        WindowRig w;
        cbc::DataFolder(w.t.dir.path()).createFolders();
        w.receive(Fixture::get().bytes);
        w.window.recordViews()->resultSetListReleased();
        QVERIFY(!histogramFile(w, u"wbc.txt"_s).isEmpty());
        MessageBoxCatcher yes(QMessageBox::Yes);
        w.window.recordViews()->deleteResultSetAction->trigger();
        QCOMPARE(yes.texts().size(), 1);
        QCOMPARE(w.count(u"SELECT count(*) FROM shuju"_s), 0);
        QCOMPARE(drawnTotal(w), 0);
        QCOMPARE(histogramFile(w, u"wbc.txt"_s), QByteArray());
    }

    // A case record without results prints no empty report: the preview says why and opens nothing.
    void previewOfARecordWithoutResultsIsRefused()
    {
        WindowRig w;
        MessageBoxCatcher boxes;
        w.window.toolBar()->printPreviewAction->trigger();
        QCOMPARE(boxes.texts(), QStringList{u"该病历没有检验结果"_s});
    }

    // The same sample number stored under a second patient the same day: the operator is warned,
    // both records named, in the status bar and in a message that does not hold up the import.
    void theSameSampleUnderASecondRecordIsWarnedAbout()
    {
        WindowRig w;
        w.receive(Fixture::get().bytes);
        QVERIFY(!w.window.findChild<QMessageBox *>(u"sampleClashWarning"_s));
        w.window.toolBar()->newCaseRecordAction->trigger();
        w.window.toolBar()->saveAction->trigger();
        w.receive(Fixture::get().bytes);
        QCOMPARE(w.count(u"SELECT count(*) FROM shuju WHERE id2 = '0012345'"_s), 2);
        auto *box = w.window.findChild<QMessageBox *>(u"sampleClashWarning"_s);
        QVERIFY(box);
        const QStringList records = {u"（病历 1）"_s, u"（病历 2）"_s};
        for (const QString &record : records)
            QVERIFY2(box->text().contains(record), qPrintable(box->text()));
        QCOMPARE(w.window.statusBar()->currentMessage(), box->text());
        box->close();
    }

    // Typed details are not lost by closing the window: 取消 keeps it open with the typing, 保存
    // stores them.
    void closingAsksAboutUnsavedDetails()
    {
        WindowRig w;
        QTest::keyClicks(w.window.recordViews()->patientPanel->nameBox, u"xyz"_s);
        {
            MessageBoxAnswerer cancel(u"取消"_s);
            QVERIFY(!w.window.close());
            QCOMPARE(cancel.texts(), QStringList{u"保存修改？"_s});
        }
        MessageBoxAnswerer save(u"保存"_s);
        w.window.close();
        QCOMPARE(save.texts().filter(u"保存修改"_s), QStringList{u"保存修改？"_s});
        QCOMPARE(w.count(u"SELECT count(*) FROM x WHERE name LIKE '%xyz%'"_s), 1);
    }

    // The operator sees the stored result set's histograms drawn.
    void importedResultSetIsStoredAndDrawn()
    {
        WindowRig w;
        for (const cbc::Histogram histogram : {cbc::Histogram::Wbc, cbc::Histogram::Rbc, cbc::Histogram::Plt})
            QCOMPARE(w.drawnPoints(histogram), 0);
        w.receive(Fixture::get().bytes);
        QCOMPARE(w.count(u"SELECT count(*) FROM shuju WHERE hao = (SELECT CAST(no AS TEXT) FROM x) AND id2 = '0012345'"_s), 1);
        for (const cbc::Histogram histogram : {cbc::Histogram::Wbc, cbc::Histogram::Rbc, cbc::Histogram::Plt})
            QVERIFY(w.drawnPoints(histogram) > 0);
    }

    // A failed import tells the operator in a message box, which names the saved capture.
    void failureIsShownToTheOperator()
    {
        WindowRig w;
        MessageBoxCatcher boxes;
        w.receive(Fixture::get().wbcPiece, 1);
        QCOMPARE(boxes.texts().size(), 1);
        QVERIFY(boxes.texts()[0].startsWith(u"样本未导入"_s));
        QVERIFY(boxes.texts()[0].contains(QDir::toNativeSeparators(w.t.dir.path() + u"/captures/"_s)));
    }

    // Closing the window while an import runs stores its result set first, whichever stage it stood at;
    // nothing is left in the captures folder.
    void closingStoresTheImportUnderWay_data()
    {
        QTest::addColumn<int>("ticks");
        QTest::newRow("before stage 0") << 0;
        QTest::newRow("after stage 0") << 1;
        QTest::newRow("after stage 3") << 4;
    }
    void closingStoresTheImportUnderWay()
    {
        QFETCH(int, ticks);
        WindowRig w;
        MessageBoxCatcher boxes;
        w.receive(Fixture::get().bytes, ticks);
        QCOMPARE(w.count(u"SELECT count(*) FROM bl_suju"_s), 0);
        w.window.close(); // the day's backup may hold the window a moment longer
        QCOMPARE(w.count(u"SELECT count(*) FROM shuju WHERE id2 = '0012345'"_s), 1);
        QCOMPARE(w.count(u"SELECT count(*) FROM bl_suju"_s), 20);
        QVERIFY(!w.window.station().driver().isTimerActive());
        QCOMPARE(QDir(w.t.dir.path() + u"/captures"_s).entryList(QDir::Files).size(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!w.window.isVisible(), 20000);
        QVERIFY2(boxes.texts().filter(u"样本未导入"_s).isEmpty(), qPrintable(boxes.texts().join(u'\n')));
    }

    // Received data that could not be saved is tried once more at closing; while it still cannot be,
    // the operator may stay (the data stays in memory) and close again once space is freed.
    void closingTriesUnsavedCapturesAgain()
    {
        WindowRig w;
        const QString captures = w.t.dir.path() + u"/captures"_s;
        QDir(captures).removeRecursively();
        QFile blocker(captures);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        {
            MessageBoxCatcher boxes(QMessageBox::Cancel);
            w.receive(Fixture::get().wbcPiece, 1);
            w.window.close();
            QVERIFY2(!boxes.texts().filter(u"仍无法保存"_s).isEmpty(), qPrintable(boxes.texts().join(u'\n')));
            QVERIFY(!w.window.station().import().heldCapturesText().isEmpty());
        }
        QVERIFY(blocker.remove());
        MessageBoxCatcher boxes;
        w.window.close();
        QVERIFY(w.window.station().import().heldCapturesText().isEmpty());
        const QStringList files = QDir(captures).entryList(QDir::Files);
        QCOMPARE(files.size(), 1);
        QVERIFY2(!boxes.texts().filter(files[0]).isEmpty(), qPrintable(boxes.texts().join(u'\n')));
    }

    // A pending file left by a run that died: at the start the operator is told which file holds the
    // sample.
    void startTellsWhereTheSampleOfADeadRunIs()
    {
        TempStore t;
        const QString captures = t.dir.path() + u"/captures"_s;
        QDir().mkpath(captures);
        QFile pending(captures + u"/"_s + cbc::pendingcapture::fileName(u"gone"_s, 7));
        QVERIFY(pending.open(QIODevice::WriteOnly));
        pending.write(Fixture::get().bytes);
        pending.close();

        MessageBoxCatcher boxes;
        cbc::MainWindow window{cbc::DataFolder(t.dir.path())};
        window.attach(t.store.get(), nullptr, nullptr, nullptr);
        window.startSession();
        QTRY_COMPARE(boxes.texts().filter(u"上次程序意外结束"_s).size(), 1);
        const QStringList files = QDir(captures).entryList(QDir::Files);
        QCOMPARE(files.size(), 1);
        QVERIFY(!files[0].startsWith(u"pending-"_s));
        QVERIFY2(boxes.texts().filter(u"上次程序意外结束"_s)[0].contains(files[0]), qPrintable(boxes.texts().join(u'\n')));
    }

    // A stored result set shows in the lists of its case record, unless the operator is editing there.
    void storedResultSetShowsInTheLists_data()
    {
        QTest::addColumn<bool>("editing");
        QTest::newRow("lists idle") << false;
        QTest::newRow("result item being edited") << true;
    }
    void storedResultSetShowsInTheLists()
    {
        QFETCH(bool, editing);
        WindowRig w;
        cbc::Dataset &sets = w.t.store->resultSets();
        cbc::Dataset &items = w.t.store->resultItems();
        if (editing)
            items.edit(); // an empty dataset: a new row is pending
        w.receive(Fixture::get().bytes);
        QCOMPARE(w.count(u"SELECT count(*) FROM bl_suju"_s), 20);
        if (editing) {
            QCOMPARE(sets.rowCount(), 0);
            QVERIFY(items.isEditing());
            return;
        }
        QCOMPARE(sets.rowCount(), 1);
        QVERIFY(!sets.text(u"id2"_s).isEmpty());
        QCOMPARE(items.rowCount(), 20);
        items.first();
        QCOMPARE(items.text(u"name"_s), u"WBC"_s);
    }

    // A critical value opens a message that Esc does not close and an empty name does not satisfy;
    // who was told is stored, the list's mark changes, and the message goes.
    void aCriticalValueWaitsUntilAcknowledged()
    {
        WindowRig w;
        signInAs(*w.t.store, u"张检验"_s, cbc::Role::Technician);
        {
            signInAs(*w.t.store, u"管理"_s);
            cbc::PatientRangeRepository(w.t.store->db())
                .replaceAll({{u"PLT"_s, {}, {}, {}, u"125"_s, u"350"_s, u"100"_s, {}}}, w.t.store->session(), w.t.store->history());
            signInAs(*w.t.store, u"张检验"_s, cbc::Role::Technician);
            w.t.store->setCurrentUser(u"张检验"_s);
        }
        w.window.station().prepare();
        w.receive(Fixture::get().bytes);
        auto *notice = w.window.findChild<cbc::CriticalValueMessage *>();
        QVERIFY(notice);
        QVERIFY(notice->isVisible());
        QVERIFY(notice->findChild<QLabel *>(u"criticalText"_s)->text().contains(u"PLT 95 ↓↓"_s));
        QCOMPARE(w.t.store->resultSets().text(cbc::tables::ResultSet::critical), u"未通知"_s);

        notice->reject();
        QVERIFY(notice->isVisible());
        {
            MessageBoxCatcher boxes;
            notice->acknowledgeButton->click();
            QCOMPARE(boxes.texts(), QStringList{u"请填写已通知的人"_s});
        }
        QVERIFY(notice->isVisible());
        notice->toldToBox->setText(u"刘医生"_s);
        notice->acknowledgeButton->click();
        QTRY_VERIFY(!w.window.findChild<cbc::CriticalValueMessage *>());
        const cbc::CriticalNotice stored =
            cbc::CriticalValueRepository(w.t.store->db()).noticeOf(w.t.store->resultSets().value(u"id"_s).toLongLong()).value();
        QCOMPARE(stored.toldTo, u"刘医生"_s);
        QCOMPARE(stored.toldBy, u"张检验"_s);
        QCOMPARE(w.t.store->resultSets().text(cbc::tables::ResultSet::critical), u"已通知"_s);
    }
};

QTEST_MAIN(TestWindowImport)
#include "test_windowimport.moc"
