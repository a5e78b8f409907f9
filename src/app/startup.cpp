#include "startup.h"

#include "cli/verbsupport.h"
#include "provisioning.h"
#include "records/datamodule.h"
#include "records/useraccounts.h"
#include "settings/ui/settingsdialog.h"
#include "ui/aboutbox.h"
#include "ui/firststart.h"
#include "ui/guard.h"
#include "ui/loginwindow.h"
#include "ui/mainwindow.h"
#include "ui/theme.h"
#include "ui/translations.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QMessageBox>
#include <memory>

using namespace Qt::StringLiterals;

namespace cbc {

namespace {

bool ensureFirstUser(TDataModule4 &store)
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

} // namespace

int runWorkstation(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(u"血常规"_s);
    applyLightTheme(app);
    installChineseTranslations(app);

    QCommandLineParser parser;
    addDataOptions(parser);
    parser.addHelpOption();
    parser.addVersionOption();
    parser.process(app);

    std::unique_ptr<TDataModule4> store;
    std::unique_ptr<MainWindow> mainWindow;
    try {
        const DataFolder folder = dataFolderFrom(parser);
        const ConnectionSpec spec = connectionFrom(parser, folder);
        if (needsProvisioning(spec)) {
            if (!confirmDataFolderCreation(folder.root()))
                return 0;
            provisionDataFolder(folder, spec);
        }
        // Start-up order: main window, settings dialog, data store, login window, about box.
        mainWindow = std::make_unique<MainWindow>(folder);
        auto *settings = new SettingsDialog(mainWindow.get());
        store = std::make_unique<TDataModule4>(spec);
        settings->bind(*store);
        if (!ensureFirstUser(*store))
            return 0;
        auto *login = new LoginWindow(*store, mainWindow.get());
        auto *about = new AboutBox(mainWindow.get());
        mainWindow->attach(store.get(), settings, login, about);
    } catch (...) {
        // Nothing is shown but the error: an unreadable database is never replaced.
        QMessageBox::critical(nullptr, QApplication::applicationDisplayName(), currentErrorText());
        return 1;
    }
    mainWindow->showMaximized();
    const int status = app.exec();
    mainWindow.reset();
    return status;
}

} // namespace cbc
