#pragma once

#include <QFrame>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;

namespace cbc {

class Dataset;

// The band of patient details under the toolbar, every box bound to the current case record.
class PatientPanel : public QFrame // Panel1
{
    Q_OBJECT

public:
    explicit PatientPanel(Dataset &caseRecords, QWidget *parent = nullptr);

    QLabel *picture;             // Image1, the picture at the panel's left end
    QLineEdit *nameBox;          // DBLabeledEdit1, name
    QComboBox *sexBox;           // DBComboBox1, sex
    QLineEdit *ageBox;           // DBLabeledEdit2, age
    QLineEdit *dateBox;          // DBLabeledEdit3, date in the short date format
    QDateEdit *datePicker;       // DateTimePicker1; does not follow the current record
    QComboBox *departmentBox;    // DBComboBox2, keshi
    QComboBox *doctorBox;        // DBComboBox3, jianchayisheng
    QLineEdit *bedBox;           // DBLabeledEdit4, chaoshenghao
    QLineEdit *testNumberBox;    // DBLabeledEdit5, PatientID
    QLineEdit *caseNumberBox;    // DBLabeledEdit6, blh
    QComboBox *sampleTypeBox;    // DBComboBox4, yongyao

signals:
    // The operator changed the date picker (setting it from code does not count).
    void dateChosen(const QDate &day);

private:
    QLineEdit *boundEdit(Dataset &dataset, const QString &field, const QRect &geometry);
    QComboBox *boundCombo(Dataset &dataset, const QString &field, const QRect &geometry, const QStringList &entries);
    void labelAt(const QString &caption, const QPoint &position);
    void labelLeftOf(const QString &caption, const QWidget *box);
};

} // namespace cbc
