/*
 * Keeps one QLineEdit, QComboBox or QCheckBox in step with a field of a Dataset's current row. The
 * binding is the widget's child, and the QPointer that is set tells which kind it binds. showField
 * copies the field into the widget on each move of the current row. User input calls startEdit,
 * which sets m_typed and puts the dataset into editing. aboutToPost calls handOver, which writes
 * the widget's value into the field. m_showing stops the binding from reacting to its own updates.
 */
#include "records/ui/fieldbinding.h"

#include "common/error.h"
#include "db/dataset.h"
#include "common/dayformat.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>

using namespace Qt::StringLiterals;

namespace cbc {

// Parenting the binding to the widget deletes it together with the widget.
FieldBinding::FieldBinding(Dataset &dataset, QString field, QLineEdit *edit)
    : QObject(edit)
    , m_dataset(dataset)
    , m_field(std::move(field))
    , m_edit(edit)
{
    // textEdited fires only for user typing, never for setText.
    connect(edit, &QLineEdit::textEdited, this, &FieldBinding::startEdit);
    connectDataset();
}

FieldBinding::FieldBinding(Dataset &dataset, QString field, QComboBox *combo)
    : QObject(combo)
    , m_dataset(dataset)
    , m_field(std::move(field))
    , m_combo(combo)
{
    // Only an editable combo box has a line edit to watch.
    if (combo->lineEdit())
        connect(combo->lineEdit(), &QLineEdit::textEdited, this, &FieldBinding::startEdit);
    connect(combo, &QComboBox::activated, this, &FieldBinding::startEdit);
    connectDataset();
}

FieldBinding::FieldBinding(Dataset &dataset, QString field, QCheckBox *check)
    : QObject(check)
    , m_dataset(dataset)
    , m_field(std::move(field))
    , m_check(check)
{
    // clicked is emitted for user clicks, not for setChecked.
    connect(check, &QCheckBox::clicked, this, &FieldBinding::startEdit);
    connectDataset();
}

void FieldBinding::connectDataset()
{
    connect(&m_dataset, &Dataset::currentRowChanged, this, &FieldBinding::showField);
    connect(&m_dataset, &Dataset::aboutToPost, this, &FieldBinding::handOver);
    showField();
}

void FieldBinding::showField()
{
    // A box that was typed into keeps its text until the row is posted or left.
    if (m_showing || (m_typed && m_dataset.isEditing()))
        return;
    // Past the guard, any earlier typing has been posted or abandoned.
    m_typed = false;
    QString text;
    // A closed dataset shows an empty box.
    if (m_dataset.isOpen())
        text = m_dataset.isDayField(m_field) ? dayText(m_dataset.value(m_field)) : m_dataset.text(m_field);
    // The widget is written only when its text differs.
    if (viewText() != text) {
        m_showing = true;
        setViewText(text);
        m_showing = false;
    }
}

void FieldBinding::startEdit()
{
    if (m_showing || !m_dataset.isOpen())
        return;
    // Marked first: on a list without rows the edit starts a new row, and the box must keep what
    // was typed when the other boxes are blanked for it.
    m_typed = true;
    // On failure m_typed is cleared, so the next showField overwrites the box. The error is shown
    // over whichever widget is bound.
    runGuarded([this] { m_dataset.edit(); }, [this](const QString &text) {
        m_typed = false;
        QWidget *view = m_edit ? static_cast<QWidget *>(m_edit) : m_combo ? static_cast<QWidget *>(m_combo.data()) : static_cast<QWidget *>(m_check.data());
        QMessageBox::critical(view, QApplication::applicationDisplayName(), text);
    });
}

void FieldBinding::handOver()
{
    // Only a box the user changed writes its value, and only while the dataset is editing.
    if (!m_typed || !m_dataset.isEditing())
        return;
    m_showing = true; // the dataset echoes the value back; the box already shows it
    // A check box stores the integer 1 or 0, while the other widgets store their text.
    if (m_check)
        m_dataset.setValue(m_field, m_check->isChecked() ? 1 : 0);
    else
        m_dataset.setValue(m_field, viewText());
    m_showing = false;
    m_typed = false;
}

QString FieldBinding::viewText() const
{
    if (m_edit)
        return m_edit->text();
    if (m_check)
        return m_check->isChecked() ? u"1"_s : u"0"_s;
    return m_combo ? m_combo->currentText() : QString();
}

void FieldBinding::setViewText(const QString &text)
{
    if (m_edit)
        m_edit->setText(text);
    else if (m_combo)
        m_combo->setCurrentText(text);
    else if (m_check)
        m_check->setChecked(text.toInt() != 0);
}

} // namespace cbc
