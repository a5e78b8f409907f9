#pragma once

#include "analyzer/referenceranges.h"

#include <QDialog>
#include <functional>

class QPushButton;
class QTableWidget;

namespace cbc {

class DataStore;

// The reference ranges by sex and age as a grid: a row per range, edited in place and stored whole by
// 保存 once every row passes the checks (numbers, lower below upper, critical bounds outside the normal
// range, spans of one code and sex that do not overlap); a wrong row is selected and named. A CSV file
// can be read into the grid and the grid written to one. Only a 管理员 edits; the store refuses anyone
// else whatever the buttons show.
class PatientRangesDialog : public QDialog
{
    Q_OBJECT

public:
    explicit PatientRangesDialog(DataStore &store, QWidget *parent = nullptr);

    // Asks for a file to open or to save; empty when the operator cancels. File dialogs unless a test
    // says otherwise.
    using FileChooser = std::function<QString()>;
    void setFileChoosers(FileChooser open, FileChooser save);

    QList<ReferenceRange> rangesInGrid() const;
    void showRanges(const QList<ReferenceRange> &ranges);

    void addRow();
    void removeRow();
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
