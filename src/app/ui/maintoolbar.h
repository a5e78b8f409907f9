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

    QAction *ToolButton2; // 新建病历: new case record
    QAction *ToolButton3; // 保存: save
    QAction *ToolButton4; // 删除: delete case record
    QAction *ToolButton6; // 设置: settings dialog
    QAction *ToolButton8; // 打印预览: print preview
    QAction *ToolButton1; // STart: open the serial connection
    QAction *ToolButton7; // 停止: close the serial connection
    QAction *ToolButton9; // 关于: about box
    QAction *ToolButton5; // 退出: exit

private:
    QAction *addCommand(const QString &caption, int standardIcon);
};

} // namespace cbc
