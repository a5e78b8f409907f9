/*
 * Writes the three histogram texts of one result set into the data folder's histogram files. Each
 * goes through writeLatin1File, which rethrows a durable-write failure with a message naming the
 * file.
 */
#include "histogram/histogramfiles.h"

#include "common/datafolder.h"
#include "common/durablefile.h"
#include "common/error.h"

using namespace Qt::StringLiterals;

namespace cbc {

void writeLatin1File(const QString &path, QStringView text)
{
    try {
        writeFileDurably(path, text.toLatin1());
    } catch (const Error &e) {
        throw Error(u"无法写入文件 %1"_s.arg(e.text()));
    }
}

void writeHistogramFiles(const DataFolder &folder, const HistogramTexts &texts)
{
    // The writes stop at the first failure; files written before it stay replaced.
    writeLatin1File(folder.histogramText(u"wbc.txt"_s), texts.wbc);
    writeLatin1File(folder.histogramText(u"plt.txt"_s), texts.plt);
    writeLatin1File(folder.histogramText(u"rbc.txt"_s), texts.rbc);
}

} // namespace cbc
