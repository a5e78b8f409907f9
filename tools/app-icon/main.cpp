// Writes the program's icon as ROOT/<n>x<n>/apps/cbcdesk.png for each size n given.
#include "appicon.h"

#include <QDir>
#include <QCoreApplication>
#include <QTextStream>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    // Needs ROOT and at least one size, since arguments[0] is the program path; usage and size
    // errors return 2, write failures 1.
    QCoreApplication app(argc, argv); // painting on a QImage needs no display
    QStringList arguments = QCoreApplication::arguments();
    QTextStream err(stderr);
    if (arguments.size() < 3) {
        err << u"用法: cbcdesk-icon-painter ROOT SIZE...\n"_s;
        return 2;
    }
    const QDir root(arguments[1]);
    for (const QString &argument : arguments.mid(2)) {
        bool ok = false;
        const int size = argument.toInt(&ok);
        // A non-numeric size or one outside 8..1024 stops the run at that argument; icons already
        // written for earlier sizes stay on disk.
        if (!ok || size < 8 || size > 1024) {
            err << u"尺寸无效: "_s << argument << u"\n"_s;
            return 2;
        }
        // For size 48 this gives "48x48/apps" under ROOT; mkpath creates missing parents and also
        // succeeds when the folder exists.
        const QString folder = u"%1x%1/apps"_s.arg(size);
        const QString file = root.filePath(folder + u"/cbcdesk.png"_s);
        if (!root.mkpath(folder) || !cbc::paintApplicationIcon(size).save(file, "PNG")) {
            err << u"无法写入 "_s << QDir::toNativeSeparators(file) << u"\n"_s;
            return 1;
        }
    }
    return 0;
}
