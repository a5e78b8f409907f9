#pragma once

#include <QString>
#include <QStringList>

namespace cbc {

// Where the data folder is when --data-dir is not given: the line "data-dir = PATH" of
// ~/.config/cbcdesk.conf (one user), else of /etc/cbcdesk.conf (the whole PC), else
// DataFolder::defaultRoot(). Lines starting with '#' are comments; "~/" stands for the home folder.
// Throws cbc::Error naming the file when its data-dir is not an absolute path.
QString configuredDataRoot();

// The default as help texts and the manual page give it: the same on every PC, whoever builds it.
QString dataRootHelpText();

// The configuration files read, most specific first ($XDG_CONFIG_HOME or ~/.config, then /etc).
QStringList dataRootConfigFiles();

// The data-dir of the first of `files` that names one; `fallback` when none does.
QString dataRootFromFiles(const QStringList &files, const QString &fallback);

} // namespace cbc
