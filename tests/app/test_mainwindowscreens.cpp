/*
 * Checks the main window at two screen sizes and the search run from the keyboard. controlsOf
 * gathers the visible operator controls of the patient panel and the search page, and
 * reachableWhole checks each one, and each result-grid row, against its parents and the central
 * scroll area. reachableWhole scrolls that area as it goes, so each check starts from where the
 * last one left the view. Each test builds the window on a TempStore, attaches it with nullptr for
 * the other three arguments, shows it and calls startSession before measuring or typing.
 */
#include "caserecords.h"
#include "tempstore.h"
#include "app/ui/mainwindow.h"
#include "app/ui/theme.h"
#include "records/ui/datasetgrid.h"
#include "records/ui/patientpanel.h"
#include "records/ui/recordviews.h"
#include "records/ui/searchpage.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

// The main window on the screens clinics have: every control whole and within reach, all 20 result
// items too, and the search run from the keyboard.
class TestMainWindowScreens : public QObject
{
    Q_OBJECT

    // Whether `rect` of `widget` is cut by none of its parents and can be scrolled into view whole.
    static bool reachableWhole(QScrollArea &scroller, QWidget *widget, const QRect &rect)
    {
        // Walks up from the widget to the scroll area's content; at each step the rect, mapped
        // from the widget into that parent, must lie inside the parent, or some parent cuts it.
        for (QWidget *child = widget; child != scroller.widget(); child = child->parentWidget()) {
            QWidget *parent = child->parentWidget();
            if (!parent->rect().contains(QRect(widget->mapTo(parent, rect.topLeft()), rect.size())))
                return false;
        }
        const QRect inContent(widget->mapTo(scroller.widget(), rect.topLeft()), rect.size());
        // The margins are half the rect's size plus one pixel around its centre, asking for the
        // whole rect in view; a 100 by 20 rect gets margins of 51 and 11.
        scroller.ensureVisible(inContent.center().x(), inContent.center().y(), rect.width() / 2 + 1, rect.height() / 2 + 1);
        const QRect onScreen(widget->mapTo(scroller.viewport(), rect.topLeft()), rect.size());
        // A rect larger than the viewport can never be contained, so it fails even after
        // scrolling.
        return scroller.viewport()->rect().contains(onScreen);
    }

    // The operator's controls of the patient panel and of the search page above the case-record list.
    static QList<QWidget *> controlsOf(cbc::MainWindow &window)
    {
        QList<QWidget *> controls;
        QList<QWidget *> candidates = window.recordViews()->patientPanel->findChildren<QWidget *>();
        candidates += window.searchPage()->findChildren<QWidget *>();
        for (QWidget *w : std::as_const(candidates)) {
            // Line edits, combo boxes, date edits, buttons and labels count as controls.
            const bool control = qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w) || qobject_cast<QDateEdit *>(w)
                              || qobject_cast<QAbstractButton *>(w) || qobject_cast<QLabel *>(w);
            // The case-record list and anything inside it are left out.
            const bool inAList = w->parentWidget() && (w == window.searchPage()->caseRecordList
                                                       || window.searchPage()->caseRecordList->isAncestorOf(w));
            // Only widgets visible when the window is shown count, and the inner parts of a combo
            // box or date edit are left out, the box itself being checked.
            if (control && !inAList && w->isVisibleTo(&window) && !qobject_cast<QComboBox *>(w->parentWidget())
                && !qobject_cast<QDateEdit *>(w->parentWidget()))
                controls << w;
        }
        return controls;
    }

private slots:
    void initTestCase()
    {
        cbc::applyLightTheme(*qApp); // the program's own fonts, which the layouts are measured in
    }

    // The window as maximized on the screen, below its title bar and above the task bar.
    void everyControlAndItemWithinReach_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::newRow("1366 x 768") << QSize(1366, 768);
        QTest::newRow("1920 x 1080") << QSize(1920, 1080);
    }
    void everyControlAndItemWithinReach()
    {
        QFETCH(QSize, screen);
        TempStore t;
        const QSqlDatabase db = t.store->database();
        caserecords::addResultSet(db, caserecords::add(db, u"王小明"_s, QDate::currentDate()), u"0001"_s);
        cbc::MainWindow window(cbc::DataFolder(t.dir.path()));
        window.attach(t.store.get(), nullptr, nullptr, nullptr);
        // 70 pixels come off the height for the title and task bars, so 1366 x 768 gives a window
        // of 1366 x 698.
        window.resize(screen - QSize(0, 70));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.startSession();
        // Pending layout events are handled so geometry is measured after startSession's changes
        // have settled.
        QApplication::processEvents();

        auto *scroller = qobject_cast<QScrollArea *>(window.centralWidget());
        QVERIFY(scroller);
        // Setting CBCDESK_SCREENSHOTS to a folder saves a picture of the window for each size,
        // such as mainwindow-1366x768.png.
        if (const QString dir = qEnvironmentVariable("CBCDESK_SCREENSHOTS"); !dir.isEmpty())
            window.grab().save(u"%1/mainwindow-%2x%3.png"_s.arg(dir).arg(screen.width()).arg(screen.height()));
        const QList<QWidget *> controls = controlsOf(window);
        // More than 30 controls ensures the loop below checks the panels and not a nearly empty
        // list.
        QVERIFY(controls.size() > 30);
        for (QWidget *control : controls) {
            // A failure is named by the object name, or the class name when there is none, with a
            // button's caption added.
            const QString name = control->objectName().isEmpty() ? QString::fromLatin1(control->metaObject()->className()) : control->objectName();
            QVERIFY2(reachableWhole(*scroller, control, control->rect()),
                     qPrintable(name + u" "_s + (qobject_cast<QAbstractButton *>(control) ? qobject_cast<QAbstractButton *>(control)->text() : QString())));
        }

        cbc::DatasetGrid *grid = window.recordViews()->resultGrid;
        QCOMPARE(grid->model()->rowCount(), 20);
        QCOMPARE(grid->verticalScrollBar()->maximum(), 0); // all 20 at once, no scrolling inside the grid
        for (int row = 0; row < 20; ++row) {
            // The cell in column 2 of each row stands for that row's line of the grid.
            const QRect line = grid->visualRect(grid->model()->index(row, 2));
            QVERIFY2(reachableWhole(*scroller, grid->viewport(), line), qPrintable(QString::number(row)));
        }

        if (screen.width() >= 1920) {
            // The design size: nothing to scroll.
            QCOMPARE(scroller->horizontalScrollBar()->maximum(), 0);
            QCOMPARE(scroller->verticalScrollBar()->maximum(), 0);
        }
    }

    // Enter in any filter box runs the search with the filters as they stand.
    void enterInAFilterBoxSearches_data()
    {
        QTest::addColumn<QString>("box");
        // The object names of the filter boxes on the search page, one test row each.
        for (const char *box : {"Edit1", "Edit2", "Edit3", "Edit4", "ComboBox1", "ComboBox2", "ComboBox3"})
            QTest::newRow(box) << QString::fromLatin1(box);
    }
    void enterInAFilterBoxSearches()
    {
        QFETCH(QString, box);
        TempStore t;
        caserecords::post(*t.store, u"甲"_s, QDate::currentDate());
        caserecords::post(*t.store, u"乙"_s, QDate::currentDate());
        cbc::MainWindow window(cbc::DataFolder(t.dir.path()));
        window.attach(t.store.get(), nullptr, nullptr, nullptr);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.startSession();
        QCOMPARE(t.store->caseRecords().rowCount(), 2);

        cbc::SearchPage *page = window.searchPage();
        // The name filter is ticked and set to 乙, so a search run from any box narrows the two
        // records to one.
        page->nameTick->setChecked(true);
        page->nameBox->setText(u"乙"_s);
        QWidget *target = page->findChild<QWidget *>(box);
        QVERIFY(target);
        // For a combo box the key goes to its line edit, where the operator types.
        if (auto *combo = qobject_cast<QComboBox *>(target))
            target = combo->lineEdit();
        target->setFocus();
        QTest::keyClick(target, Qt::Key_Return);
        // One row left, named 乙, shows the search ran with the filters as set.
        QCOMPARE(t.store->caseRecords().rowCount(), 1);
        QCOMPARE(t.store->caseRecords().text(u"name"_s), u"乙"_s);
    }
};

QTEST_MAIN(TestMainWindowScreens)
#include "test_mainwindowscreens.moc"
