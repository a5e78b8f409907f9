#pragma once

#include <QComboBox>

namespace cbc {

// A combo box that says when its drop-down is about to open, so its entries can be refilled first.
class PortListBox : public QComboBox
{
    Q_OBJECT

public:
    using QComboBox::QComboBox;
    void showPopup() override;

    // Replaces the entries and keeps the text shown, which may be a name the entries do not hold.
    void setEntries(const QStringList &entries);
    QStringList entries() const;

signals:
    void aboutToDropDown();
};

} // namespace cbc
