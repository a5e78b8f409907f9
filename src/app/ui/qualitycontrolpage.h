#pragma once

#include <QWidget>

class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QTableWidget;

namespace cbc {

class DataStore;
class LeveyJenningsView;

// The 质控 page: the control lots, the Levey-Jennings chart of a lot number's parameter over a span of
// days with the span's figures, the runs of the span, and the commands to import a lot sheet, record a
// corrective action and write the month's report.
class QualityControlPage : public QWidget
{
    Q_OBJECT

public:
    explicit QualityControlPage(DataStore &store, QWidget *parent = nullptr);

    // Reads the lots and the runs again (after a control run arrived, at sign-in).
    void refresh();

    QComboBox *lotBox = nullptr;
    QComboBox *codeBox = nullptr;
    QDateEdit *fromEdit = nullptr;
    QDateEdit *toEdit = nullptr;
    QPushButton *importButton = nullptr;
    QPushButton *actionButton = nullptr;
    QPushButton *pdfButton = nullptr;
    QPushButton *targetsButton = nullptr;
    LeveyJenningsView *chartView = nullptr;
    QLabel *summary = nullptr;
    QTableWidget *runTable = nullptr;
    QTableWidget *lotTable = nullptr;

signals:
    // Lots or corrective actions changed: the banner looks again.
    void changed();

private:
    void importLotSheet();
    void recordCorrectiveAction();
    void writeReport();
    void takeTargetsFromRuns();
    void showChart();
    void fillLots();

    DataStore &m_store;
};

} // namespace cbc
