#pragma once

#include "analyzer/deltacheck.h"

#include <QDialog>
#include <functional>

class QPushButton;
class QTableWidget;

namespace cbc {

class DataStore;

// The delta check table as a grid: a row per parameter (code, largest plausible change, days), edited
// in place and stored whole by 保存 once every row passes the checks; a wrong row is selected and
// named. A CSV file can be read into the grid and the grid written to one. Only a 管理员 edits; the
// store refuses anyone else whatever the buttons show.
class DeltaLimitsDialog : public QDialog
{
    Q_OBJECT

public:
    explicit DeltaLimitsDialog(DataStore &store, QWidget *parent = nullptr);

    // Asks for a file to open or to save; empty when the operator cancels.
    using FileChooser = std::function<QString()>;
    void setFileChoosers(FileChooser open, FileChooser save);

    QList<DeltaLimit> limitsInGrid() const;
    void showLimits(const QList<DeltaLimit> &limits);

    void save();
    void importFile();
    void exportFile();

    QTableWidget *grid = nullptr;
    QPushButton *addButton = nullptr;
    QPushButton *removeButton = nullptr;
    QPushButton *importButton = nullptr;
    QPushButton *exportButton = nullptr;
    QPushButton *saveButton = nullptr;

private:
    void run(const std::function<void()> &command);

    DataStore &m_store;
    FileChooser m_chooseOpen;
    FileChooser m_chooseSave;
};

} // namespace cbc
