#include "records/datastore.h"
#include "records/ui/datasetgrid.h"
#include "storerows.h"
#include "tempstore.h"
#include "app/ui/maintoolbar.h"
#include "app/ui/mainwindow.h"
#include "records/ui/searchpage.h"

#include <QAction>
#include <QDateEdit>
#include <QApplication>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

using namespace Qt::StringLiterals;

class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void toolbarHasNineCommandsInThreeGroups()
    {
        cbc::MainWindow window(cbc::DataFolder(u"/nonexistent"_s));
        QStringList captions;
        for (QAction *action : window.toolBar()->actions())
            captions << (action->isSeparator() ? u"|"_s : action->text());
        QCOMPARE(captions, QStringList({u"新建病历"_s, u"保存"_s, u"删除"_s, u"|"_s, u"设置"_s, u"打印预览"_s,
                                        u"STart"_s, u"停止"_s, u"|"_s, u"关于"_s, u"退出"_s}));
        for (QAction *action : window.toolBar()->actions())
            QVERIFY(action->isSeparator() || !action->icon().isNull());
        QCOMPARE(window.windowTitle(), u"血常规 V1.6"_s);
    }

    void firstShowingHidesWorkingPagesAndSearchesLastThreeDays()
    {
        TempStore t;
        const QDate today = QDate::currentDate();
        cbc::Dataset &cases = t.store->caseRecords();
        testsupport::addCaseRecord(*t.store, u"today"_s, today);
        testsupport::addCaseRecord(*t.store, u"three days ago"_s, today.addDays(-3));
        testsupport::addCaseRecord(*t.store, u"four days ago"_s, today.addDays(-4));
        cases.close();

        cbc::MainWindow window(cbc::DataFolder(t.dir.path()));
        window.attach(t.store.get(), nullptr, nullptr, nullptr);
        window.startSession();

        QTabWidget *pages = window.pages();
        QCOMPARE(pages->count(), 6);
        QVERIFY(pages->isTabVisible(0));
        for (int i = 1; i < 6; ++i)
            QVERIFY(!pages->isTabVisible(i));
        QCOMPARE(pages->tabText(0), u"病历表查询"_s);
        QCOMPARE(window.searchPage()->fromPicker->date(), today.addDays(-3));
        QCOMPARE(window.searchPage()->toPicker->date(), today);
        QVERIFY(cases.isOpen());
        QCOMPARE(cases.rowCount(), 2);
        QCOMPARE(window.searchPage()->caseRecordList->model()->rowCount(), 2);
        QVERIFY(!cases.text(u"no"_s).isEmpty()); // a case record is current
    }

    void onlyTheSearchPageCanBeChosenAndHoldsTheFocus()
    {
        TempStore t;
        cbc::MainWindow window(cbc::DataFolder(t.dir.path()));
        window.attach(t.store.get(), nullptr, nullptr, nullptr);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        window.startSession();
        QCOMPARE(QApplication::focusWidget(), window.searchPage()->fromPicker);
        QTabWidget *pages = window.pages();
        for (int i = 1; i < 6; ++i)
            QVERIFY(!pages->isTabEnabled(i));
        pages->setCurrentIndex(3);
        QCOMPARE(pages->currentIndex(), 0);
        pages->tabBar()->setFocus();
        QTest::keyClick(pages->tabBar(), Qt::Key_Right);
        QCOMPARE(pages->currentIndex(), 0);
    }

    void emptyRangeLeavesTheListEmpty()
    {
        TempStore t;
        testsupport::addCaseRecord(*t.store, u"old"_s, QDate(2001, 1, 1));
        cbc::MainWindow window(cbc::DataFolder(t.dir.path()));
        window.attach(t.store.get(), nullptr, nullptr, nullptr);
        window.startSession();
        QCOMPARE(t.store->caseRecords().rowCount(), 0);
        QCOMPARE(t.store->resultSets().rowCount(), 0);
    }
};

QTEST_MAIN(TestMainWindow)
#include "test_mainwindow.moc"
