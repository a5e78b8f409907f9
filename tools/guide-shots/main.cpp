// cbcdesk-guide-shots DATA_DIR OUT_DIR: opens the windows of the workstation over an existing data
// folder and saves each as OUT_DIR/<name>.png, for the operator's guide.
#include "app/translations.h"
#include "app/ui/aboutbox.h"
#include "app/ui/loginwindow.h"
#include "app/ui/mainwindow.h"
#include "app/ui/theme.h"
#include "common/datafolder.h"
#include "records/datastore.h"
#include "settings/ui/settingsdialog.h"

#include <QApplication>
#include <QDir>
#include <QTimer>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// Shows the window, flushes pending events, then waits 300 ms in a local loop before grabbing it
// to OUT_DIR/name.png; the window is hidden only after a successful save.
bool save(QWidget *window, const QString &outDir, const QString &name)
{
    window->show();
    QApplication::processEvents();
    QEventLoop loop;
    QTimer::singleShot(300, &loop, &QEventLoop::quit); // fonts and layouts settle
    loop.exec();
    const QString file = outDir + u'/' + name + u".png"_s;
    if (!window->grab().save(file)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
        return false;
    }
    window->hide();
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(u"血常规"_s);
    if (app.arguments().size() != 3) {
        std::fputs("usage: cbcdesk-guide-shots DATA_DIR OUT_DIR\n", stderr);
        return 2;
    }
    cbc::applyLightTheme(app);
    cbc::installChineseTranslations(app);
    const cbc::DataFolder folder(app.arguments().at(1));
    const QString outDir = app.arguments().at(2);
    // Creates OUT_DIR with any missing parents; a folder that cannot be made shows up later as
    // failed saves.
    QDir().mkpath(outDir);

    // The store is declared before the windows, so it is destroyed after them, including the
    // settings dialog bound to it.
    cbc::DataStore store(cbc::ConnectionSpec::sqlite(folder.databaseFile()));
    cbc::MainWindow window(folder);
    // Parented to the main window, the settings and about dialogs are deleted with it.
    auto *settings = new cbc::SettingsDialog(&window);
    settings->bind(store);
    auto *about = new cbc::AboutBox(&window);
    cbc::LoginWindow login(store);
    window.attach(&store, settings, nullptr, about);
    window.resize(1600, 900);

    bool ok = save(&login, outDir, u"login"_s);
    window.startSession();
    // save is called before "&& ok" so every window is still captured after an earlier failure; ok
    // only records that some save failed.
    ok = save(&window, outDir, u"main"_s) && ok;
    ok = save(settings, outDir, u"settings"_s) && ok;
    ok = save(about, outDir, u"about"_s) && ok;
    return ok ? 0 : 1;
}
