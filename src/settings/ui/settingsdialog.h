#pragma once

#include "settings/portlist.h"

#include <QDialog>
#include <QPointer>
#include <functional>

class QFrame;
class QCheckBox;
class QLineEdit;
class QPushButton;

namespace cbc {

class DatasetGrid;
class LogoBox;
class PortListBox;
class DataStore;

// The settings dialog: the serial port, the hospital name, the report title, the logo, the
// analyzer's marker prefix and the second backup folder (the settings row), the users and the
// reference ranges. Every box is bound
// to the data store's datasets, so the dialog edits the rows those datasets hold; its buttons post,
// insert and delete. Closing it stores nothing and drops what was typed but not stored, so a later 保存
// of another panel cannot store it unseen.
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
    // Asks for a folder, starting at the one given; empty when the operator cancels. A folder dialog
    // unless a test says otherwise.
    using FolderChooser = std::function<QString(const QString &start)>;
    void setFolderChooser(FolderChooser chooser) { m_chooseFolder = std::move(chooser); }

    void done(int result) override;

    void refreshPortList(); // DBComboBox1DropDown: refill the port list
    void saveSettingsRow(); // Button1Click: 保存 of the hospital panel
    void addUser();         // Button2Click: 增加
    void saveUser();        // Button3Click: 保存 of the user panel
    void deleteUser();      // Button4Click: 删除, ask first
    void editRange();       // Button5Click: 编辑
    void saveRange();       // Button6Click: 保存 of the range panel
    void openPatientRanges(); // the ranges by sex and age, in a window of their own
    void openDeltaLimits();   // the delta check table, in a window of its own
    void chooseBackupFolder(); // 浏览…: the chosen folder goes into the box as if typed

    PortListBox *portBox = nullptr;            // DBComboBox1: 串口, coma1
    QLineEdit *hospitalEdit = nullptr;         // DBLabeledEdit1: 医院名称, hospital
    QLineEdit *reportTitleEdit = nullptr;      // DBLabeledEdit2: 报告标题, reportname
    QLineEdit *markerPrefixEdit = nullptr;     // the analyzer's block marker prefix, markerprefix
    QCheckBox *printUnreviewedBox = nullptr;   // unreviewed reports print without the mark, print_unreviewed
    LogoBox *logoBox = nullptr;                // DBImage1: LOGO, icon
    QPushButton *saveSettingsButton = nullptr; // Button1: 保存
    QLineEdit *userNameEdit = nullptr;         // DBLabeledEdit3: 姓名
    QLineEdit *passwordEdit = nullptr;         // DBLabeledEdit4: 密码, never showing what is stored
    QLineEdit *rightsEdit = nullptr;           // DBLabeledEdit5: 权限
    QLineEdit *oldPasswordEdit = nullptr;      // 原密码: shown to a user who may change only their own password
    DatasetGrid *userList = nullptr;           // DBGrid1: the users
    QPushButton *addUserButton = nullptr;      // Button2: 增加
    QPushButton *saveUserButton = nullptr;     // Button3: 保存
    QPushButton *deleteUserButton = nullptr;   // Button4: 删除
    QPushButton *patientRangesButton = nullptr; // opens the ranges by sex and age
    QPushButton *deltaLimitsButton = nullptr;   // opens the delta check table
    QPushButton *editRangeButton = nullptr;    // Button5: 编辑
    QPushButton *saveRangeButton = nullptr;    // Button6: 保存
    QLineEdit *lowerBoundEdit = nullptr;       // DBLabeledEdit6: 最小值, vv
    QLineEdit *upperBoundEdit = nullptr;       // DBLabeledEdit7: 最大值, max
    DatasetGrid *rangeList = nullptr;          // DBGrid2: the ranges
    QLineEdit *backupFolderEdit = nullptr;     // 第二备份文件夹, backupdir
    QPushButton *browseBackupFolderButton = nullptr; // 浏览…

protected:
    void showEvent(QShowEvent *event) override;

private:
    // What the signed-in user may change is open to them; the rest is shown but cannot be edited.
    // The data store refuses those changes anyway; this only spares the operator a refusal.
    void applyRights();
    void changeOwnPassword();
    void buildPortPanel();
    void buildHospitalPanel();
    void buildUserPanel();
    void buildRangePanel();
    void buildBackupPanel();
    void connectCommands();
    // Runs a command; an error is shown with its own text and the row stays pending.
    void runCommand(const std::function<void()> &command);

    QPointer<DataStore> m_store;
    PortLister m_listPorts;
    FolderChooser m_chooseFolder;
    QFrame *m_portPanel = nullptr;     // Panel1
    QFrame *m_hospitalPanel = nullptr; // Panel2: hospital, title, logo, marker prefix
    QFrame *m_userPanel = nullptr;     // Panel3
    QFrame *m_rangePanel = nullptr;    // Panel4
    QFrame *m_backupPanel = nullptr;   // the second backup folder, saved with the settings row
};

} // namespace cbc
