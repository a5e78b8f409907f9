#pragma once

#include <QCommandLineParser>
#include <QList>
#include <QString>

class QTextStream;

namespace cbc {

// One command-line verb. Verbs share the code paths of the windows; they only parse and print.
struct Verb
{
    enum class Needs { Core, Gui, Widgets }; // which Qt application object the verb runs under
    QString name;
    QString summary;
    Needs needs = Needs::Core;
    void (*addOptions)(QCommandLineParser &parser) = nullptr;
    // Returns the exit status; throws cbc::Error for a message and status 1.
    int (*run)(const QCommandLineParser &parser, QTextStream &out) = nullptr;
};

// Every verb, in the order --help lists them.
const QList<Verb> &verbs();

} // namespace cbc
