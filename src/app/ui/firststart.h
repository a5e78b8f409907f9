#pragma once

#include <QDialog>

class QLineEdit;
class QLabel;

namespace cbc {

// Asks whether the data folder may be created where the program will keep its data. serverDatabase
// names the database server's database when the data are kept there (nothing is created on it
// then but a missing schema), empty for the database file of the data folder.
bool confirmDataFolderCreation(const QString &root, const QString &serverDatabase = {});

// Asks for the first user's name and password (twice). The values are read after exec() accepts.
class FirstUserDialog : public QDialog
{
    Q_OBJECT

public:
    explicit FirstUserDialog(QWidget *parent = nullptr);

    QString userName() const;
    QString password() const;

private:
    void check();

    QLineEdit *m_name;
    QLineEdit *m_password;
    QLineEdit *m_repeat;
    QLabel *m_problem;
};

} // namespace cbc
