/*
 * Checks the 修改记录 views over the case-record list and the result grid. Corrected result cells get
 * a background and a tooltip with the analyzer's value, and the context menus open a history
 * dialog of who changed what. Triggering an action with no current row emits failed. Views puts
 * both grids and a HistoryViews under one window over the fixture's store. linesShownBy reads the
 * modal dialog from a zero-delay timer, which fires inside the dialog's own event loop once the
 * action opens it.
 */
#include "historyfixture.h"
#include "records/ui/datasetgrid.h"
#include "records/ui/historydialog.h"
#include "records/ui/historyviews.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QApplication>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;
using historyfixture::Fixture;

namespace {

// The lists of the main window that carry 修改记录, over the fixture's store.
struct Views
{
    // Declared first, so it is built before and destroyed after the widgets that take it as their
    // parent.
    QWidget window;
    cbc::DatasetGrid caseRecordList;
    cbc::DatasetGrid resultGrid;
    // HistoryViews receives both grids by pointer, so it is declared after them and constructed
    // once they exist.
    cbc::HistoryViews history;

    explicit Views(cbc::DataStore &store)
        : caseRecordList(store.caseRecords(), {{u"姓名"_s, u"name"_s}}, &window)
        , resultGrid(store.resultItems(), {{u"项目名"_s, u"name1"_s}, {u"结果"_s, u"jiegou"_s}}, &window)
        , history(store, &caseRecordList, &resultGrid, &window)
    {
    }

    QModelIndex cell(int row, int column) { return resultGrid.model()->index(row, column); }
};

// Runs the action and returns the lines of the 修改记录 window it opens, closing it.
QList<QStringList> linesShownBy(QAction *action, QString *heading = nullptr)
{
    QList<QStringList> lines;
    // The timer runs once the modal loop has started, the first point at which the dialog can be
    // read. If the active modal widget is not a HistoryDialog, lines stays empty.
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<cbc::HistoryDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        const QAbstractItemModel *model = dialog->table()->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            QStringList line;
            for (int column = 0; column < model->columnCount(); ++column)
                line << model->index(row, column).data().toString();
            lines << line;
        }
        if (heading)
            *heading = dialog->findChild<QLabel *>(u"historyHeading"_s)->text();
        // Rejecting ends the modal loop, so action->trigger() returns and the collected lines can
        // be handed back.
        dialog->reject();
    });
    action->trigger();
    return lines;
}

} // namespace

class TestHistoryViews : public QObject
{
    Q_OBJECT

private slots:
    void correctedItemIsMarkedWithTheAnalyzersValue()
    {
        Fixture f;
        Views v(*f.t.store);
        f.correctItem(u"WBC"_s, u"jiegou"_s, u"8.1"_s);
        f.correctItem(u"WBC"_s, u"jiegou"_s, u"8.4"_s);
        const int wbc = f.t.store->resultItems().currentRow();
        // Picks a row other than the corrected one: 1 when WBC is row 0, otherwise 0.
        const int other = wbc == 0 ? 1 : 0;

        QCOMPARE(v.cell(wbc, 1).data().toString(), u"8.4"_s); // the grid shows the stored value
        // After two corrections, the tooltip gives the value from before the first one, not the
        // intermediate 8.1.
        QCOMPARE(v.cell(wbc, 1).data(Qt::ToolTipRole).toString(), u"已修改，仪器原值：12.5"_s);
        QVERIFY(v.cell(wbc, 1).data(Qt::BackgroundRole).isValid());
        QVERIFY(!v.cell(wbc, 0).data(Qt::BackgroundRole).isValid()); // only the corrected field
        QVERIFY(!v.cell(other, 1).data(Qt::BackgroundRole).isValid());

        // Another result set's list: the marks follow the items listed.
        f.editing.resultSetClicked();
        QVERIFY(v.cell(wbc, 1).data(Qt::BackgroundRole).isValid());
        f.t.store->resultItems().close();
        // Closing the result items removes the marks, so they are tied to the items listed rather
        // than to cell positions.
        QVERIFY(!v.cell(wbc, 1).data(Qt::BackgroundRole).isValid());
    }

    void menusShowWhoChangedWhatAndWhen()
    {
        Fixture f;
        Views v(*f.t.store);
        f.correctItem(u"WBC"_s, u"jiegou"_s, u"8.1"_s);
        f.t.store->caseRecords().setValue(u"keshi"_s, u"内科"_s);
        f.editing.save(historyfixture::kToday);

        QCOMPARE(v.caseRecordList.contextMenu()->actions(), QList<QAction *>{v.history.caseRecordHistoryAction});
        QString heading;
        const QList<QStringList> item = linesShownBy(v.history.resultItemHistoryAction, &heading);
        QCOMPARE(heading, u"结果项 %1（WBC）的修改记录"_s.arg(f.itemKey(u"WBC"_s)));
        QCOMPARE(item.size(), 2); // the corrected value, and its flag judged again
        QCOMPARE(item[0].mid(1), QStringList({u"李医生"_s, u"修改"_s, u"结果项 %1"_s.arg(f.itemKey(u"WBC"_s)),
                                              u"结果"_s, u"12.5"_s, u"8.1"_s}));
        // mid(4) drops the time, operator, action and target, leaving the field, old value and new
        // value.
        QCOMPARE(item[1].mid(4), QStringList({u"↑↓"_s, u"↑"_s, QString()}));
        // Only the date part is compared, since the time of day varies between runs.
        QCOMPARE(QDateTime::fromString(item[0][0], u"yyyy-MM-dd HH:mm:ss"_s).date(), QDate::currentDate());

        const QList<QStringList> record = linesShownBy(v.history.caseRecordHistoryAction);
        // mid(1) drops the timestamp; the last of the three lines is the 科室 change, from empty to
        // the new value.
        QCOMPARE(record.size(), 3);
        QCOMPARE(record[2].mid(1), QStringList({u"李医生"_s, u"修改"_s, u"病历 %1"_s.arg(f.recordNo), u"科室"_s,
                                                QString(), u"内科"_s}));
    }

    void withoutARowTheOperatorIsTold()
    {
        Fixture f;
        Views v(*f.t.store);
        f.t.store->resultItems().close();
        QSignalSpy failed(&v.history, &cbc::HistoryViews::failed);
        v.history.resultItemHistoryAction->trigger();
        // With no current result item the action emits failed instead of opening a dialog, so
        // linesShownBy is not used here.
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed[0][0].toString(), u"请选择结果项"_s);
    }
};

QTEST_MAIN(TestHistoryViews)
#include "test_historyviews.moc"
