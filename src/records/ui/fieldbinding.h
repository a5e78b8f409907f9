#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace cbc {

class Dataset;

// Binds an edit box or an editable list box to a field of a dataset's current row. The box shows
// the field and follows every move of the current row; typing starts an edit of the dataset, and
// the box's text goes into the field when the row is posted.
class FieldBinding : public QObject
{
    Q_OBJECT

public:
    FieldBinding(Dataset &dataset, QString field, QLineEdit *edit);
    FieldBinding(Dataset &dataset, QString field, QComboBox *combo);
    // A yes-or-no field: ticked when it holds a number other than 0, stored as 1 or 0.
    FieldBinding(Dataset &dataset, QString field, QCheckBox *check);

private:
    void connectDataset();
    void showField();
    void startEdit();
    void handOver();
    QString viewText() const;
    void setViewText(const QString &text);

    Dataset &m_dataset;
    QString m_field;
    QPointer<QLineEdit> m_edit;
    QPointer<QComboBox> m_combo;
    QPointer<QCheckBox> m_check;
    bool m_showing = false;
    bool m_typed = false;
};

} // namespace cbc
