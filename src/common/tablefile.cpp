/*
 * Reads a small imported table whole, refusing any file over 1 MB before reading it.
 */
#include "common/tablefile.h"

#include "common/error.h"

#include <QFile>

using namespace Qt::StringLiterals;

namespace cbc {

QByteArray readTableFile(const QString &path, const QString &whatItIs)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(u"无法打开文件 %1"_s.arg(path));
    constexpr qint64 largest = 1024 * 1024;
    if (file.size() > largest)
        throw Error(u"文件 %1 太大，不是%2"_s.arg(path, whatItIs));
    // Reads at most the limit, in case the file grew after the size check.
    return file.read(largest);
}

} // namespace cbc
