/*
 * Finds the root of the data folder. Each configuration file is scanned in turn for a "data-dir =
 * PATH" line, and the first file that names one wins; DataFolder::defaultRoot() is used when none
 * does. dataDirOf parses one file and throws when its path is not absolute, dataRootFromFiles sets
 * the order, and configuredDataRoot joins them with this platform's list of files.
 */
#include "common/datarootconfig.h"

#include "common/datafolder.h"
#include "common/error.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace cbc {

namespace {

// The data-dir the file names; empty when the file is missing or names none.
QString dataDirOf(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QString found;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0 || line.left(equals).trimmed() != u"data-dir"_s)
            continue;
        found = line.mid(equals + 1).trimmed(); // the last one counts, as in most such files
    }
    if (found.isEmpty())
        return {};
    // Only "~" alone or a leading "~/" is expanded, so "~/data" becomes the home folder plus
    // "/data". Any other "~" form stays as typed and then fails the absolute-path check below.
    if (found == u"~"_s || found.startsWith(u"~/"_s))
        found = QDir::homePath() + found.mid(1);
    if (!QDir::isAbsolutePath(found))
        throw Error(u"配置文件 %1 中的 data-dir 必须是绝对路径：%2"_s.arg(QDir::toNativeSeparators(fileName), found));
    return QDir::cleanPath(found);
}

} // namespace

QString dataRootHelpText()
{
#ifdef Q_OS_WIN
    return QDir::toNativeSeparators(DataFolder::defaultRoot());
#else
    return u"~/tavrin_medical，或 /etc/cbcdesk.conf、~/.config/cbcdesk.conf 的 data-dir"_s;
#endif
}

QStringList dataRootConfigFiles()
{
    // The per-user file is listed first, so its data-dir overrides the system-wide one read after
    // it.
    QStringList files{QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u"/cbcdesk.conf"_s};
#ifndef Q_OS_WIN
    files << u"/etc/cbcdesk.conf"_s;
#endif
    return files;
}

QString dataRootFromFiles(const QStringList &files, const QString &fallback)
{
    for (const QString &file : files) {
        const QString root = dataDirOf(file);
        if (!root.isEmpty())
            return root;
    }
    return fallback;
}

QString configuredDataRoot()
{
    return dataRootFromFiles(dataRootConfigFiles(), DataFolder::defaultRoot());
}

} // namespace cbc
