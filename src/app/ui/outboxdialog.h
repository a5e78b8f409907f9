#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace cbc {

class DataStore;

// The messages for the hospital's system with their state; an administrator sends a refused one
// again and sets where results go (an MLLP listener or a folder) and whether they wait for a review.
class OutboxDialog : public QDialog
{
    Q_OBJECT

public:
    OutboxDialog(DataStore &store, QWidget *parent = nullptr);

    QTableWidget *list() const { return m_list; }
    QPushButton *resendButton() const { return m_resend; }

    void reload();
    void resendSelected();  // 重新发送
    void saveTarget();      // 保存 of the receiver

private:
    void showTarget();

    DataStore &m_store;
    QTableWidget *m_list = nullptr;
    QPushButton *m_resend = nullptr;
    QLineEdit *m_host = nullptr;
    QSpinBox *m_port = nullptr;
    QLineEdit *m_folder = nullptr;
    QCheckBox *m_withoutReview = nullptr;
    QPushButton *m_saveTarget = nullptr;
};

} // namespace cbc
