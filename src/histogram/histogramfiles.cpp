#include "histogram/histogramfiles.h"

#include "common/datafolder.h"
#include "common/error.h"

#include <QDir>
#include <QFile>

using namespace Qt::StringLiterals;

namespace cbc {

void writeLatin1File(const QString &path, QStringView text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Error(u"无法写入文件 %1：%2"_s.arg(QDir::toNativeSeparators(path), file.errorString()));
    const QByteArray bytes = text.toLatin1();
    if (file.write(bytes) != bytes.size() || !file.flush())
        throw Error(u"无法写入文件 %1：%2"_s.arg(QDir::toNativeSeparators(path), file.errorString()));
}

void writeHistogramFiles(const DataFolder &folder, const HistogramTexts &texts)
{
    writeLatin1File(folder.histogramText(u"wbc.txt"_s), texts.wbc);
    writeLatin1File(folder.histogramText(u"plt.txt"_s), texts.plt);
    writeLatin1File(folder.histogramText(u"rbc.txt"_s), texts.rbc);
}

} // namespace cbc
