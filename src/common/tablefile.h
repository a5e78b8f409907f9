#pragma once

#include <QByteArray>
#include <QString>

namespace cbc {

// The whole of a small table file the operator chose to import (ranges, delta limits): a few hundred
// lines at most, so a file beyond 1 MB is not such a table and is refused rather than read in part.
// Throws cbc::Error naming the file ("文件 … 太大，不是<whatItIs>").
QByteArray readTableFile(const QString &path, const QString &whatItIs);

} // namespace cbc
