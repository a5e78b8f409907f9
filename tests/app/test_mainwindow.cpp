/*
 * Tests the main window's toolbar and title, what its first showing looks like, which tab pages
 * can be chosen and how the result grid fits its panel. Most tests build a MainWindow on a
 * TempStore's folder, attach the store with nullptr for the other three arguments, and call
 * startSession; that call hides the working pages, moves focus to the search page and runs the
 * first search. initTestCase applies the light theme once for all tests, so sizes are measured in
 * the program's own fonts. Case records and result sets are written through caserecords helpers
 * before the window is built.
 */
#include "caserecords.h"
#include "gridcells.h"
#include "records/datastore.h"
#include "records/ui/datasetgrid.h"
#include "tempstore.h"
#include "app/ui/maintoolbar.h"
#include "app/ui/mainwindow.h"
#include "app/ui/qualitycontrolpage.h"
#include "app/ui/theme.h"
#include "records/ui/recordviews.h"
#include "records/ui/searchpage.h"

#include <QAction>
#include <QDateEdit>
#include <QApplication>
#include <QHeaderView>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

using namespace Qt::StringLiterals;

class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        cbc::applyLightTheme(*qApp); // the program's own fonts, which the layouts are measured in
    }

    // The nine commands of the toolbar, and 注销 before 退出.
    void toolbarHasTenCommandsInThreeGroups()
    {
        // A folder that does not exist is enough here, since the toolbar and title are checked
        // without attach or startSession.
        cbc::MainWindow window(cbc::DataFolder(u"/nonexistent"_s));
        QStringList captions;
        // Separators are recorded as "|" so the comparison checks the grouping as well as the
        // order of the commands.
        for (QAction *action : window.toolBar()->actions())
            captions << (action->isSeparator() ? u"|"_s : action->text());
        QCOMPARE(captions, QStringList({u"新建病历"_s, u"保存"_s, u"删除"_s, u"|"_s, u"设置"_s, u"打印预览"_s,
                                        u"STart"_s, u"停止"_s, u"|"_s, u"关于"_s, u"注销"_s, u"退出"_s}));
        for (QAction *action : window.toolBar()->actions())
            QVERIFY(action->isSeparator() || !action->icon().isNull());
        // The title ends with the version the build was given in CBCDESK_VERSION.
        QCOMPARE(window.windowTitle(), u"血常规 V"_s + QString::fromLatin1(CBCDESK_VERSION));
    }

    void firstShowingHidesWorkingPagesAndSearchesLastThreeDays()
    {
        TempStore t;
        const QDate today = QDate::currentDate();
        cbc::Dataset &cases = t.store->caseRecords();
        // With the search range running from three days back to today, the first two records fall
        // inside it and the one from four days ago does not.
        caserecords::post(*t.store, u"today"_s, today);
        caserecords::post(*t.store, u"three days ago"_s, today.addDays(-3));
        caserecords::post(*t.store, u"four days ago"_s, today.addDays(-4));
        // The dataset is closed first, so isOpen below shows that startSession opened it again.
        cases.close();

        cbc::MainWindow window(cbc::DataFolder(t.dir.path()));
        window.attach(t.store.get(), nullptr, nullptr, nullptr);
        window.startSession();

        QTabWidget *pages = window.pages();
        // Index 0 is the search page, 1 to 5 are working pages hidden at the start, and 6 and 7
        // stay visible.
        QCOMPARE(pages->count(), 8);
        QVERIFY(pages->isTabVisible(0));
        for (int i = 1; i < 6; ++i)
            QVERIFY(!pages->isTabVisible(i));
        QCOMPARE(pages->tabText(0), u"病历表查询"_s);
        QVERIFY(pages->isTabVisible(6));
        QCOMPARE(pages->tabText(6), u"质控"_s);
        QVERIFY(pages->isTabVisible(7));
        QCOMPARE(pages->tabText(7), u"历史结果"_s);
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
        // focusWidget is only set in an active window, so the test waits for activation before
        // startSession.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        window.startSession();
        QCOMPARE(QApplication::focusWidget(), window.searchPage()->fromPicker);
        QTabWidget *pages = window.pages();
        for (int i = 1; i < 6; ++i)
            QVERIFY(!pages->isTabEnabled(i));
        // The hidden pages are disabled too, so asking for page 3 leaves the search page current.
        pages->setCurrentIndex(3);
        QCOMPARE(pages->currentIndex(), 0);
        pages->tabBar()->setFocus();
        // The hidden working pages are skipped: the next page the keyboard reaches is 质控.
        QTest::keyClick(pages->tabBar(), Qt::Key_Right);
        QCOMPARE(pages->currentWidget(), window.qualityControlTab());
        QTest::keyClick(pages->tabBar(), Qt::Key_Left);
        QCOMPARE(pages->currentIndex(), 0);
    }

    void emptyRangeLeavesTheListEmpty()
    {
        TempStore t;
        // A record from 2001 lies outside the default three-day range, so after startSession
        // neither dataset holds a row.
        caserecords::post(*t.store, u"old"_s, QDate(2001, 1, 1));
        cbc::MainWindow window(cbc::DataFolder(t.dir.path()));
        window.attach(t.store.get(), nullptr, nullptr, nullptr);
        window.startSession();
        QCOMPARE(t.store->caseRecords().rowCount(), 0);
        QCOMPARE(t.store->resultSets().rowCount(), 0);
    }

    // The result grid as a technician reads it, with the 20 items of a result set and item numbers
    // as ten years of imports make them: every value whole, every name whole (on more than one line
    // where it must), no column beyond the left panel's edge.
    void resultGridShowsTheItemsWholeWithinTheLeftPanel()
    {
        TempStore t;
        const QSqlDatabase db = t.store->database();
        // One case record with one result set, whose 20 items fill the grid.
        caserecords::addResultSet(db, caserecords::add(db, u"王小明"_s, QDate::currentDate()), u"0001"_s);
        // Adding 19999000 to every ID turns small item numbers into eight-digit ones, such as
        // 19999001, so the width check covers the longest numbers.
        cbc::execSql(db, u"UPDATE bl_suju SET \"ID\" = \"ID\" + 19999000"_s);
        cbc::MainWindow window(cbc::DataFolder(t.dir.path()));
        window.attach(t.store.get(), nullptr, nullptr, nullptr);
        window.resize(1908, 1044);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.startSession();

        cbc::DatasetGrid *grid = window.recordViews()->resultGrid;
        QCOMPARE(grid->model()->rowCount(), 20);
        // Column 1 holds the item names, which may wrap; every other column must show each value
        // whole, as showsColumnWhole checks.
        const int nameColumn = 1;
        int total = 0;
        for (int c = 0; c < grid->model()->columnCount(); ++c) {
            total += grid->columnWidth(c);
            if (c != nameColumn)
                QVERIFY2(showsColumnWhole(grid, c), qPrintable(QString::number(c)));
        }
        // The widths of all columns together may not pass the viewport's width, so no column goes
        // beyond the left panel's edge.
        QVERIFY2(total <= grid->viewport()->width(), qPrintable(u"%1 > %2"_s.arg(total).arg(grid->viewport()->width())));
        const QFontMetrics metrics(grid->font());
        for (int row = 0; row < 20; ++row) {
            const QString name = grid->model()->index(row, nameColumn).data().toString();
            // The name is wrapped into the column's width less 8 pixels, in a box 1000 pixels
            // tall; the height it needs must fit the row, so a name wrapping onto two lines needs
            // a row two lines high.
            const QRect needed = metrics.boundingRect(QRect(0, 0, grid->columnWidth(nameColumn) - 8, 1000), Qt::TextWordWrap, name);
            QVERIFY2(needed.height() <= grid->rowHeight(row),
                     qPrintable(u"%1: %2 of %3 pixels, column %4"_s.arg(name).arg(needed.height()).arg(grid->rowHeight(row)).arg(grid->columnWidth(nameColumn))));
        }
    }
};

QTEST_MAIN(TestMainWindow)
#include "test_mainwindow.moc"
