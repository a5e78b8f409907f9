/*
 * Adds an export entry to the case-record grid's context menu, creating the menu when the grid has
 * none. Triggering it runs exportListed under guarded. exportListed refuses an unopened or empty
 * case list and asks for a file. It then collects every listed row's key, passes the keys to
 * exportResultsCsv and reports the counts in the main window's status bar.
 */
#include "app/ui/csvexportaction.h"

#include "app/ui/guard.h"
#include "db/dataset.h"
#include "exchange/csvexport.h"
#include "records/datastore.h"
#include "records/ui/datasetgrid.h"

#include <QAction>
#include <QDate>
#include <QFileDialog>
#include <QMainWindow>
#include <QMenu>
#include <QStatusBar>

using namespace Qt::StringLiterals;

namespace cbc {

namespace {

QString askForFile(QWidget *parent)
{
    // The suggested name carries today's date in yyyyMMdd form.
    return QFileDialog::getSaveFileName(parent, u"导出 CSV"_s,
                                        u"结果-%1.csv"_s.arg(QDate::currentDate().toString(u"yyyyMMdd"_s)),
                                        u"CSV 文件 (*.csv)"_s);
}

void exportListed(DatasetGrid *grid, DataStore &store, const CsvFileChooser &chooser)
{
    Dataset &cases = store.caseRecords();
    if (!cases.isOpen() || cases.isEmpty())
        throw Error(u"病历列表中没有记录可导出"_s);
    // An empty chooser falls back to the save dialog. An empty answer means the operator
    // cancelled, and nothing is written.
    const QString file = (chooser ? chooser : askForFile)(grid);
    if (file.isEmpty())
        return;
    // Fetches every row first, so the loop over rowCount reaches all listed records.
    cases.fetchAll();
    QList<qint64> keys;
    for (int row = 0; row < cases.rowCount(); ++row)
        keys << cases.valueAt(row, cases.keyField()).toLongLong();
    const int lines = exportResultsCsv(store.db(), keys, file);
    // The message appears only when the grid sits in a QMainWindow. Otherwise the export finishes
    // without a report.
    if (auto *window = qobject_cast<QMainWindow *>(grid->window()))
        window->statusBar()->showMessage(u"已导出 %1 份病历的 %2 行结果到 %3"_s.arg(keys.size()).arg(lines).arg(file));
}

} // namespace

QAction *addCsvExportAction(DatasetGrid *caseRecordList, DataStore &store, CsvFileChooser chooser)
{
    QMenu *menu = caseRecordList->contextMenu();
    if (!menu) {
        menu = new QMenu(caseRecordList);
        caseRecordList->setContextMenu(menu);
    }
    QAction *action = menu->addAction(u"导出 CSV…"_s);
    action->setObjectName(u"csvExportAction"_s);
    // store is captured by reference and must outlive the grid; chooser is copied into the slot.
    QObject::connect(action, &QAction::triggered, caseRecordList, [caseRecordList, &store, chooser] {
        guarded(caseRecordList, [&] { exportListed(caseRecordList, store, chooser); });
    });
    return action;
}

} // namespace cbc
