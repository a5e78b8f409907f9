#pragma once

#include <QComboBox>
#include <QDialog>

class QLineEdit;
class QPushButton;

namespace cbc {

class TDataModule4;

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
    explicit LoginWindow(TDataModule4 &store, QWidget *parent = nullptr);

    bool closeFlag() const { return m_closeFlag; }

    void ComboBox1DropDown(); // fill the user-name list
    void Button1Click();      // 确定: check the name and password
    void Button3Click();      // 退出

    UserNameBox *ComboBox1; // user name
    QLineEdit *Edit1;       // password
    QPushButton *Button1;   // 确定
    QPushButton *Button3;   // 退出

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *createTitleBox();
    QWidget *createInputBand();

    TDataModule4 &m_store;
    bool m_closeFlag = false;
    QPixmap m_background;
};

} // namespace cbc
