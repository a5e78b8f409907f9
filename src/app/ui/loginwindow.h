#pragma once

#include <QComboBox>
#include <QDialog>

class QLineEdit;
class QPushButton;

namespace cbc {

class DataStore;

// An editable user-name list that says when its list is about to open.
class UserNameBox : public QComboBox
{
    Q_OBJECT

public:
    using QComboBox::QComboBox;
    void showPopup() override;

signals:
    void aboutToDropDown();
};

// The login window. It is accepted only by a correct name and password; "退出" or any other
// way of closing it rejects it, and the caller then ends the application.
class LoginWindow : public QDialog
{
    Q_OBJECT

public:
    explicit LoginWindow(DataStore &store, QWidget *parent = nullptr);

    bool closeFlag() const { return m_closeFlag; }
    // Empty inputs and a clear close flag, for the next sign-in after a sign-out.
    void resetForNextUser();

    void fillUserNames(); // ComboBox1DropDown: fill the user-name list
    void confirmLogin(); // Button1Click: 确定, check the name and password
    void exitLogin(); // Button3Click: 退出

    UserNameBox *userName; // ComboBox1: user name
    QLineEdit *password; // Edit1: password
    QPushButton *okButton; // Button1: 确定
    QPushButton *exitButton; // Button3: 退出

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void logRefusedLogin();
    QWidget *createTitleBox();
    QWidget *createInputBand();

    DataStore &m_store;
    bool m_closeFlag = false;
    QPixmap m_background;
};

} // namespace cbc
