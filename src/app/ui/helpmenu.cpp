/*
 * Builds the help menu and finds the operator guide. The guide action opens the page with the
 * desktop's handler. When no page exists, or opening fails, it shows one of two messages instead.
 */
#include "app/ui/helpmenu.h"

#include "app/ui/guard.h"

#include <QAction>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenuBar>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace cbc {

QString operatorGuidePage()
{
    const QString programDir = QCoreApplication::applicationDirPath();
    // Both paths are relative to the program's folder. The installed copy is tried first, so it
    // wins over the build tree, and canonicalFilePath resolves the "..".
    for (const QString &relative : {u"/../share/cbcdesk/guide/index.html"_s, u"/../../docs/guide/index.html"_s}) {
        const QFileInfo page(programDir + relative);
        if (page.isFile())
            return page.canonicalFilePath();
    }
    return {};
}

void addHelpMenu(QMainWindow *window, QAction *aboutAction)
{
    QMenu *help = window->menuBar()->addMenu(u"帮助"_s);
    QAction *guide = help->addAction(u"操作指南"_s);
    guide->setShortcut(QKeySequence::HelpContents);
    // F1 works in every window of the application, not only when the main window is active.
    guide->setShortcutContext(Qt::ApplicationShortcut);
    QObject::connect(guide, &QAction::triggered, window, [window] {
        const QString page = operatorGuidePage();
        if (page.isEmpty() || !QDesktopServices::openUrl(QUrl::fromLocalFile(page)))
            showMessage(window, page.isEmpty() ? u"找不到操作指南（应随程序安装在 /usr/share/cbcdesk/guide）"_s
                                               : u"无法打开操作指南：%1\n请用浏览器打开此文件。"_s.arg(page));
    });
    help->addAction(aboutAction);
}

} // namespace cbc
