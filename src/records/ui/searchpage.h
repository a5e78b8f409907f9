#pragma once

#include "records/casesearch.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;

namespace cbc {

class DatasetGrid;
class Dataset;

// The page "病历表查询": the date range, the filters and 查询 above the case-record list.
class SearchPage : public QWidget // TabSheet2
{
    Q_OBJECT

public:
    SearchPage(Dataset &caseRecords, QWidget *parent = nullptr);

    // The range and the ticked filters; an unticked filter counts for nothing, whatever its box holds.
    CaseSearch search() const;
    void setRange(const QDate &from, const QDate &to);

    QDateEdit *fromPicker;       // DateTimePicker2, start of the date range
    QDateEdit *toPicker;         // DateTimePicker3, end of the date range
    QPushButton *searchButton;   // Button1, 查询
    QCheckBox *nameTick;         // CheckBox8
    QLineEdit *nameBox;          // Edit1
    QCheckBox *departmentTick;   // CheckBox2
    QComboBox *departmentBox;    // ComboBox1
    QCheckBox *doctorTick;       // CheckBox3
    QComboBox *doctorBox;        // ComboBox2
    QCheckBox *bedTick;          // CheckBox4
    QLineEdit *bedBox;           // Edit4
    QCheckBox *testNumberTick;   // CheckBox5
    QLineEdit *testNumberBox;    // Edit2
    QCheckBox *caseNumberTick;   // CheckBox6
    QLineEdit *caseNumberBox;    // Edit3
    QCheckBox *sampleTypeTick;   // CheckBox7
    QComboBox *sampleTypeBox;    // ComboBox3
    DatasetGrid *caseRecordList; // DBGrid3

private:
    QLineEdit *filterEdit(QCheckBox *&tick, const QString &caption, const QPoint &tickAt, const QRect &box);
    QComboBox *filterCombo(QCheckBox *&tick, const QString &caption, const QPoint &tickAt, const QRect &box);
    QCheckBox *filterTick(const QString &caption, const QPoint &at);

    QWidget *m_controls;
};

} // namespace cbc
