#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QLineEdit;

namespace cbc {

class Dataset;

// The password box of the user panel, tied to a password field. It never shows what is stored: it is
// empty on every row, and shows one "*" per typed character. Typing starts an edit of the row; when
// the row is posted, the typed password, trimmed, goes into the field as its argon2id hash. A box
// left empty or blank leaves the stored password as it is.
class PasswordBinding : public QObject
{
    Q_OBJECT

public:
    PasswordBinding(Dataset &dataset, QString field, QLineEdit *edit);

private:
    void startEdit();
    void handOver();
    void clearUnlessTyped();

    Dataset &m_dataset;
    QString m_field;
    QPointer<QLineEdit> m_edit;
    bool m_typed = false;
};

} // namespace cbc
