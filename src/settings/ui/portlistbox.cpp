/*
 * A combo box that emits aboutToDropDown just before its list opens, and that can swap its entries
 * without emitting signals.
 */
#include "settings/ui/portlistbox.h"

namespace cbc {

void PortListBox::showPopup()
{
    emit aboutToDropDown();
    QComboBox::showPopup();
}

void PortListBox::setEntries(const QStringList &newEntries)
{
    if (newEntries == entries())
        return;
    const QString shown = currentText();
    // Signals are blocked during the refill. Index -1 followed by the old text keeps a name the
    // new entries may not hold.
    const QSignalBlocker blocker(this);
    clear();
    addItems(newEntries);
    setCurrentIndex(-1);
    setEditText(shown);
}

QStringList PortListBox::entries() const
{
    QStringList result;
    for (int i = 0; i < count(); ++i)
        result << itemText(i);
    return result;
}

} // namespace cbc
