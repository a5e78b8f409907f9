#pragma once

#include <QCommandLineParser>
#include <QString>

namespace cbc {

// --help and --version of a verb, described in the program's language.
void addHelpAndVersionOptions(QCommandLineParser &parser);

// The verb's own usage. Qt names the program by the path it was started with and knows nothing of
// verbs; the first line names `cbcdesk <verb>` instead, as the operator types it.
QString verbHelpText(const QCommandLineParser &parser, const QString &verbName);

} // namespace cbc
