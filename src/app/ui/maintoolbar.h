#pragma once

#include <QToolBar>

class QAction;

namespace cbc {

// The main window's toolbar: nine commands in three groups. The window connects each action.
class MainToolBar : public QToolBar
{
    Q_OBJECT

public:
    explicit MainToolBar(QWidget *parent = nullptr);

    QAction *newCaseRecordAction; // ToolButton2: 新建病历, new case record
    QAction *saveAction; // ToolButton3: 保存, save
    QAction *deleteCaseRecordAction; // ToolButton4: 删除, delete case record
    QAction *settingsAction; // ToolButton6: 设置, settings dialog
    QAction *printPreviewAction; // ToolButton8: 打印预览, print preview
    QAction *startAction; // ToolButton1: STart, open the serial connection
    QAction *stopAction; // ToolButton7: 停止, close the serial connection
    QAction *aboutAction; // ToolButton9: 关于, about box
    QAction *signOutAction; // 注销: back to the login window
    QAction *exitAction; // ToolButton5: 退出, exit

private:
    QAction *addCommand(const QString &caption, int standardIcon);
};

} // namespace cbc
