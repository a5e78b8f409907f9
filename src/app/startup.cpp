#include "app/startup.h"

#include "app/cli/verbsupport.h"
#include "common/applog.h"
#include "common/version.h"
#include "app/provisioning.h"
#include "common/privatefiles.h"
#include "app/station/stopsignals.h"
#include "records/datastore.h"
#include "records/useraccounts.h"
#include "app/ui/aboutbox.h"
#include "app/ui/firststart.h"
#include "app/ui/guard.h"
#include "app/ui/loginwindow.h"
#include "app/ui/mainwindow.h"
#include "app/ui/pictures.h"
#include "app/ui/theme.h"
#include "settings/ui/settingsdialog.h"
#include "app/translations.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QMessageBox>
#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;

namespace cbc {

namespace {

bool ensureFirstUser(DataStore &store)
{
    UserAccounts accounts(store);
    if (!accounts.names().isEmpty())
        return true;
    FirstUserDialog dialog;
    if (dialog.exec() != QDialog::Accepted)
        return false;
    accounts.addUser(dialog.userName(), dialog.password(), u"管理员"_s);
    return true;
}

// Without a display Qt would abort with its own advice in English.
bool displayAvailable()
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY")
           || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
#else
    return true;
#endif
}

} // namespace

int runWorkstation(int argc, char *argv[])
{
    if (!displayAvailable()) {
        std::fputs(qPrintable(u"工作站需要图形显示，但没有找到显示器（DISPLAY 或 WAYLAND_DISPLAY 均未设置）。\n"
                              "请在桌面中启动；没有显示器的电脑可用 Xvfb 虚拟显示（xvfb-run cbcdesk）。\n"
                              "不需要窗口的命令见 cbcdesk --help。\n"_s),
                   stderr);
        return 1;
    }
    QApplication app(argc, argv);
    // Message boxes take their title from the name. A display name would be appended to every
    // window title ("血常规 V1.7.0 — 血常规").
    QApplication::setApplicationName(u"血常规"_s);
    QApplication::setWindowIcon(pictures::applicationIcon());
    // The menu entry's file name: lets the desktop match the windows to the entry and its icon.
    QGuiApplication::setDesktopFileName(u"cbcdesk"_s);
    applyLightTheme(app);
    installChineseTranslations(app);

    QCommandLineParser parser;
    addDataOptions(parser);
    parser.addHelpOption();
    parser.addVersionOption();
    parser.process(app);

    std::unique_ptr<DataStore> store;
    std::unique_ptr<MainWindow> mainWindow;
    try {
        const DataFolder folder = dataFolderFrom(parser);
        const ConnectionSpec spec = connectionFrom(parser, folder);
        if (needsProvisioning(folder, spec)) {
            if (!confirmDataFolderCreation(folder.root(),
                                           spec.kind == ConnectionSpec::Kind::Postgres ? spec.describe() : QString()))
                return 0;
            provisionDataFolder(folder, spec);
        }
        const QString narrowed = narrowFolderToOwner(folder.root());
        // Start-up order: main window, settings dialog, data store, login window, about box.
        mainWindow = std::make_unique<MainWindow>(folder);
        mainWindow->setStartNote(narrowed);
        auto *settings = new SettingsDialog(mainWindow.get());
        store = std::make_unique<DataStore>(spec);
        settings->bind(*store);
        if (!ensureFirstUser(*store))
            return 0;
        auto *login = new LoginWindow(*store, mainWindow.get());
        auto *about = new AboutBox(mainWindow.get());
        mainWindow->attach(store.get(), settings, login, about);
        applog::info(u"工作站启动，版本 %1，数据 %2"_s.arg(applicationVersion(), spec.describe()));
    } catch (...) {
        // Nothing is shown but the error: an unreadable database is never replaced.
        const QString text = currentErrorText();
        applog::error(u"工作站无法启动：%1"_s.arg(text));
        QMessageBox::critical(nullptr, QApplication::applicationDisplayName(), text);
        return 1;
    }
    mainWindow->showMaximized();
    // SIGTERM and SIGINT close the window as its close button does: an import under way is stored first.
    StopSignals stopSignals;
    QObject::connect(&stopSignals, &StopSignals::received, mainWindow.get(), &QWidget::close);
    const int status = app.exec();
    mainWindow.reset();
    applog::info(u"工作站退出"_s);
    return status;
}

} // namespace cbc
