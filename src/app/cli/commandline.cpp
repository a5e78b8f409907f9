/*
 * Decides whether a run executes a command-line verb or starts the workstation. It finds the first
 * argument that is not an option. A known verb gets an application object of the kind it needs and
 * a parser with the shared help, version and data options plus its own, and its result is logged.
 * An unknown word prints the usage. With no word at all, top-level --help and --version are
 * answered, and otherwise the workstation starts. Status 2 means bad arguments and 1 means the
 * verb threw cbc::Error.
 */
#include "app/cli/commandline.h"

#include "app/cli/verb.h"
#include "app/cli/verbhelp.h"
#include "app/cli/verbsupport.h"
#include "common/applog.h"
#include "common/datarootconfig.h"
#include "common/version.h"
#include "common/error.h"
#include "app/startup.h"
#include "app/translations.h"

#include <QCoreApplication>
#include <QApplication>
#include <QGuiApplication>
#include <QTextStream>
#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;

namespace cbc {

namespace {

QTextStream &standardOutput()
{
    // Created on first use and shared by every later call. Output is flushed with Qt::flush at
    // each exit point.
    static QTextStream out(stdout);
    return out;
}

QTextStream &standardError()
{
    static QTextStream err(stderr);
    return err;
}

// The first argument that is neither an option nor the value of --data-dir or --database.
qsizetype firstWord(const QStringList &arguments)
{
    // Index 0, the program name, is skipped. The two data options consume the next argument, so
    // "--data-dir d report" finds "report" at index 3.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == u"--data-dir"_s || arguments[i] == u"--database"_s)
            ++i;
        else if (!arguments[i].startsWith(u'-'))
            return i;
    }
    return -1;
}

const Verb *findVerb(const QStringList &arguments)
{
    const qsizetype word = firstWord(arguments);
    if (word < 0)
        return nullptr;
    for (const Verb &verb : verbs())
        if (verb.name == arguments[word])
            return &verb;
    return nullptr;
}

QString usage()
{
    QString text = u"用法：cbcdesk [--data-dir DIR] [--database URL]        启动工作站\n"_s
                   u"      cbcdesk <命令> [选项]                             命令行操作\n\n命令：\n"_s;
    for (const Verb &verb : verbs())
        text += u"  %1  %2\n"_s.arg(verb.name, -9).arg(verb.summary);
    text += u"\n每个命令的选项：cbcdesk <命令> --help\n"_s;
    return text;
}

std::unique_ptr<QCoreApplication> makeApplication(Verb::Needs needs, int &argc, char *argv[])
{
    if (needs != Verb::Needs::Core) {
        // Rendering without a window: no display is needed.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
            && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        if (needs == Verb::Needs::Widgets)
            return std::make_unique<QApplication>(argc, argv);
        return std::make_unique<QGuiApplication>(argc, argv);
    }
    return std::make_unique<QCoreApplication>(argc, argv);
}

int runVerb(const Verb &verb, int argc, char *argv[])
{
    auto app = makeApplication(verb.needs, argc, argv);
    installChineseTranslations(*app);
    // QCoreApplication::arguments() needs the application object created just above.
    QStringList arguments = QCoreApplication::arguments();
    // The verb word is removed so the parser sees only the verb's options and arguments.
    arguments.removeAt(firstWord(arguments));

    QCommandLineParser parser;
    parser.setApplicationDescription(verb.summary);
    addHelpAndVersionOptions(parser);
    addDataOptions(parser);
    if (verb.addOptions)
        verb.addOptions(parser);
    if (!parser.parse(arguments)) {
        standardError() << parser.errorText() << u"\n用法见 cbcdesk %1 --help\n"_s.arg(verb.name) << Qt::flush;
        // A parse error goes to standard error with a pointer to the verb's help, and ends with
        // status 2.
        return 2;
    }
    if (parser.isSet(u"help"_s)) {
        standardOutput() << verbHelpText(parser, verb.name) << Qt::flush;
        return 0;
    }
    if (parser.isSet(u"version"_s)) {
        standardOutput() << u"cbcdesk "_s << QCoreApplication::applicationVersion() << u"\n"_s << Qt::flush;
        return 0;
    }
    try {
        // The verb's own status is returned, and a nonzero one is logged as a warning.
        const int status = verb.run(parser, standardOutput());
        standardOutput() << Qt::flush;
        applog::write(status == 0 ? applog::Level::Info : applog::Level::Warning,
                      u"cbcdesk %1 结束，状态 %2"_s.arg(verb.name).arg(status));
        return status;
    } catch (const Error &e) {
        // Standard output is flushed first, so the verb's partial output comes before the error
        // text.
        standardOutput() << Qt::flush;
        standardError() << e.text() << u"\n"_s << Qt::flush;
        applog::error(u"cbcdesk %1 失败：%2"_s.arg(verb.name, e.text()));
        return 1;
    }
}

} // namespace

int runCommandLine(int argc, char *argv[])
{
    // Set before any application object exists, so that they apply both to verb runs and to the
    // workstation.
    QCoreApplication::setApplicationName(u"cbcdesk"_s);
    QCoreApplication::setApplicationVersion(applicationVersion());
    QCoreApplication::setOrganizationName(u"cbcdesk"_s);

    QStringList arguments;
    // This converted copy is used only to find the verb; runVerb and runWorkstation receive the
    // raw argc and argv.
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);

    if (const Verb *verb = findVerb(arguments))
        return runVerb(*verb, argc, argv);

    // A word that names no verb is an error even when --help is also given.
    if (const qsizetype word = firstWord(arguments); word >= 0) {
        standardError() << u"未知命令: "_s << arguments[word] << u"\n\n"_s << usage() << Qt::flush;
        return 2;
    }
    if (arguments.contains(u"--help"_s) || arguments.contains(u"-h"_s)) {
        standardOutput() << usage() << u"\n选项：\n  --data-dir DIR   数据文件夹（默认 "_s << dataRootHelpText()
                         << u"）\n  --database URL   使用 PostgreSQL 服务器\n  --version        显示版本\n"_s
                         << Qt::flush;
        return 0;
    }
    if (arguments.contains(u"--version"_s) || arguments.contains(u"-v"_s)) {
        standardOutput() << u"cbcdesk "_s << applicationVersion() << u"\n"_s << Qt::flush;
        return 0;
    }
    // With no verb word and no --help or --version, the workstation starts with the original
    // arguments.
    return runWorkstation(argc, argv);
}

} // namespace cbc
