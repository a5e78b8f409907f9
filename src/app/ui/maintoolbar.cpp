/*
 * Builds the main window's toolbar, fixed in place and with its own size. addCommand adds each
 * command with a standard style icon, text beside it, and a fixed button size. The constructor
 * stores each returned action in a public member for the window to connect. Two separators split
 * the commands into three groups.
 */
#include "app/ui/maintoolbar.h"

#include <QAction>
#include <QStyle>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace cbc {

MainToolBar::MainToolBar(QWidget *parent)
    : QToolBar(parent)
{
    setObjectName(u"ToolBar1"_s);
    setMovable(false);
    setFloatable(false);
    setIconSize(QSize(32, 32));
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setFixedHeight(57);
    // A right click on the toolbar does not open the main window's menu for hiding toolbars.
    setContextMenuPolicy(Qt::PreventContextMenu);

    newCaseRecordAction = addCommand(u"新建病历"_s, QStyle::SP_FileIcon);
    saveAction = addCommand(u"保存"_s, QStyle::SP_DialogSaveButton);
    deleteCaseRecordAction = addCommand(u"删除"_s, QStyle::SP_TrashIcon);
    addSeparator();
    settingsAction = addCommand(u"设置"_s, QStyle::SP_FileDialogDetailedView);
    printPreviewAction = addCommand(u"打印预览"_s, QStyle::SP_FileDialogContentsView);
    startAction = addCommand(u"STart"_s, QStyle::SP_MediaPlay);
    stopAction = addCommand(u"停止"_s, QStyle::SP_MediaStop);
    addSeparator();
    aboutAction = addCommand(u"关于"_s, QStyle::SP_MessageBoxInformation);
    signOutAction = addCommand(u"注销"_s, QStyle::SP_DialogResetButton);
    exitAction = addCommand(u"退出"_s, QStyle::SP_DialogCloseButton);
}

QAction *MainToolBar::addCommand(const QString &caption, int standardIcon)
{
    // The int is cast back to QStyle::StandardPixmap, so callers must pass a value of that enum.
    QAction *action = addAction(style()->standardIcon(QStyle::StandardPixmap(standardIcon)), caption);
    // The button exists only once the action has been added. Any widget that is not a tool button
    // keeps its own size.
    if (auto *button = qobject_cast<QToolButton *>(widgetForAction(action)))
        button->setFixedSize(95, 38);
    return action;
}

} // namespace cbc
