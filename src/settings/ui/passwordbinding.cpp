/*
 * Ties a password line edit to a password field without ever loading the stored value into it.
 * Typing starts an edit and sets m_typed. aboutToPost hands the field a hash of the typed text,
 * and row or state changes clear the box unless a typed password is still waiting in an edit. The
 * binding is a child of the edit, so it is deleted together with the edit.
 */
#include "settings/ui/passwordbinding.h"

#include "common/error.h"
#include "db/dataset.h"
#include "records/useraccounts.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QProxyStyle>

namespace cbc {

namespace {

// Masks with "*" whatever the platform's own mask character is.
class StarMaskStyle : public QProxyStyle
{
public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return '*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

PasswordBinding::PasswordBinding(Dataset &dataset, QString field, QLineEdit *edit)
    : QObject(edit)
    , m_dataset(dataset)
    , m_field(std::move(field))
    , m_edit(edit)
{
    // The style is parented to the edit, so it is deleted together with the edit.
    auto *style = new StarMaskStyle;
    style->setParent(edit);
    edit->setStyle(style);
    edit->setEchoMode(QLineEdit::Password);
    connect(edit, &QLineEdit::textEdited, this, &PasswordBinding::startEdit);
    connect(&m_dataset, &Dataset::aboutToPost, this, &PasswordBinding::handOver);
    connect(&m_dataset, &Dataset::currentRowChanged, this, &PasswordBinding::clearUnlessTyped);
    connect(&m_dataset, &Dataset::stateChanged, this, &PasswordBinding::clearUnlessTyped);
}

void PasswordBinding::startEdit()
{
    // Typing while the dataset is not open is ignored.
    if (!m_dataset.isOpen())
        return;
    try {
        m_dataset.edit();
        m_typed = true;
    } catch (const Error &e) {
        QMessageBox::critical(m_edit, QApplication::applicationDisplayName(), e.text());
    }
}

void PasswordBinding::handOver()
{
    // Hands over only when typing started an edit that is still open. m_typed is reset afterwards,
    // so a later post does not hash the same text again.
    if (!m_typed || !m_dataset.isEditing())
        return;
    const QString typed = m_edit ? m_edit->text().trimmed() : QString();
    if (!typed.isEmpty())
        m_dataset.setValue(m_field, passwords::hashNew(typed)); // a short one refuses the post
    m_typed = false;
}

void PasswordBinding::clearUnlessTyped()
{
    // While a typed password waits in an open edit, row and state changes keep it in the box.
    if (m_typed && m_dataset.isEditing())
        return;
    m_typed = false;
    // Left on screen while a refused row is still pending, so the operator sees what was typed.
    if (m_edit && !m_dataset.isEditing())
        m_edit->clear();
}

} // namespace cbc
