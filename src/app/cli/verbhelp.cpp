#include "app/cli/verbhelp.h"

#include <QCoreApplication>

using namespace Qt::StringLiterals;

namespace cbc {

void addHelpAndVersionOptions(QCommandLineParser &parser)
{
    // Not addHelpOption(): its --help-all lists Qt's window options, which no verb takes.
    parser.addOption({{u"h"_s, u"help"_s}, u"显示本命令的用法"_s});
    parser.addOption({{u"v"_s, u"version"_s}, u"显示版本"_s});
}

QString verbHelpText(const QCommandLineParser &parser, const QString &verbName)
{
    QString text = parser.helpText();
    const QString startedAs = QCoreApplication::arguments().constFirst();
    const qsizetype at = text.left(text.indexOf(u'\n')).indexOf(startedAs);
    if (at >= 0)
        text.replace(at, startedAs.size(), u"cbcdesk "_s + verbName);
    return text;
}

} // namespace cbc
