#pragma once

#include <QString>
#include <functional>

class QAction;
class QWidget;

namespace cbc {

class DataStore;
class DatasetGrid;

// Asks where the CSV goes; empty: the operator cancelled.
using CsvFileChooser = std::function<QString(QWidget *parent)>;

// "导出 CSV…" in the case-record list's context menu: the result sets and items of the case records
// the list holds (the search page's), into a file the operator chooses.
QAction *addCsvExportAction(DatasetGrid *caseRecordList, DataStore &store, CsvFileChooser chooser = {});

} // namespace cbc
