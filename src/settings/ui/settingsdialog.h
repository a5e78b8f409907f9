#pragma once

#include "settings/portlist.h"

#include <QDialog>
#include <QPointer>
#include <functional>

class QFrame;
class QLineEdit;
class QPushButton;

namespace cbc {

class DatasetGrid;
class LogoBox;
class PortListBox;
class DataStore;

// The settings dialog: the serial port, the hospital name, the report title, the logo and the
// analyzer's marker prefix (the settings row), the users and the reference ranges. Every box is bound
// to the data store's datasets, so the dialog edits the rows those datasets hold; its buttons post,
// insert and delete. Closing it stores nothing: a change not stored stays pending in its row.
class SettingsDialog : public QDialog // TForm1, Form1
{
    Q_OBJECT

public:
    explicit SettingsDialog(QWidget *parent = nullptr);
    ~SettingsDialog() override;

    // Start-up creates the dialog before the data store; the boxes are bound once the store exists.
    void bind(DataStore &store);
    // Where the port list's names come from; the system's serial ports unless a test says otherwise.
    void setPortLister(PortLister lister) { m_listPorts = std::move(lister); }

    void DBComboBox1DropDown(); // refill the port list
    void Button1Click();        // 保存 of the hospital panel: the settings row
    void Button2Click();        // 增加: a new user
    void Button3Click();        // 保存 of the user panel
    void Button4Click();        // 删除: ask, then delete the current user
    void Button5Click();        // 编辑 the current range
    void Button6Click();        // 保存 of the range panel

    PortListBox *DBComboBox1 = nullptr;     // port, coma1
    QLineEdit *DBLabeledEdit1 = nullptr;    // 医院名称, hospital
    QLineEdit *DBLabeledEdit2 = nullptr;    // 报告标题, reportname
    QLineEdit *markerPrefixEdit = nullptr;  // the analyzer's block marker prefix, markerprefix
    LogoBox *DBImage1 = nullptr;            // LOGO, icon
    QPushButton *Button1 = nullptr;         // 保存 the settings row
    QLineEdit *DBLabeledEdit3 = nullptr;    // 姓名
    QLineEdit *DBLabeledEdit4 = nullptr;    // 密码, never showing what is stored
    QLineEdit *DBLabeledEdit5 = nullptr;    // 权限
    DatasetGrid *DBGrid1 = nullptr;         // the users
    QPushButton *Button2 = nullptr;         // 增加
    QPushButton *Button3 = nullptr;         // 保存 the user
    QPushButton *Button4 = nullptr;         // 删除
    QPushButton *Button5 = nullptr;         // 编辑
    QPushButton *Button6 = nullptr;         // 保存 the range
    QLineEdit *DBLabeledEdit6 = nullptr;    // 最小值, vv
    QLineEdit *DBLabeledEdit7 = nullptr;    // 最大值, max
    DatasetGrid *DBGrid2 = nullptr;         // the ranges

private:
    void buildPortPanel();
    void buildHospitalPanel();
    void buildUserPanel();
    void buildRangePanel();
    void connectCommands();
    void warnAboutNonNumericBounds();
    // Runs a command; an error is shown with its own text and the row stays pending.
    void runCommand(const std::function<void()> &command);

    QPointer<DataStore> m_store;
    PortLister m_listPorts;
    QFrame *Panel1 = nullptr; // serial port
    QFrame *Panel2 = nullptr; // hospital, title, logo, marker prefix
    QFrame *Panel3 = nullptr; // users
    QFrame *Panel4 = nullptr; // ranges
};

} // namespace cbc
