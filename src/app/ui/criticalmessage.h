#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace cbc {

class DataStore;

// The message of a result set with critical values. It stays, over the window and without a close
// button, until someone enters whom they told and presses 已通知; the acknowledgement is stored with
// the result set and in the history, naming the signed-in user. The import goes on meanwhile.
class CriticalValueMessage : public QDialog
{
    Q_OBJECT

public:
    // text: the patient and the critical values, as the operator should read them out.
    CriticalValueMessage(DataStore &store, qint64 resultSetId, const QString &text, QWidget *parent = nullptr);

    QLineEdit *toldToBox = nullptr;
    QPushButton *acknowledgeButton = nullptr;

signals:
    void acknowledged(qint64 resultSetId);

public slots:
    // Esc and the window's close do not dismiss it.
    void reject() override {}

private:
    void acknowledge();

    DataStore &m_store;
    qint64 m_resultSetId;
};

} // namespace cbc
