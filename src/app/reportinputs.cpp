#include "app/reportinputs.h"

#include "common/error.h"
#include "records/datastore.h"
#include "report/templatereader.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>

using namespace Qt::StringLiterals;

namespace cbc {

namespace {

ReportRow currentRow(const Dataset &dataset)
{
    ReportRow row;
    if (!dataset.isOpen() || dataset.isEmpty())
        return row;
    for (const QString &field : dataset.fieldNames())
        row.insert(field, dataset.value(field));
    return row;
}

QList<ReportRow> allRows(const Dataset &dataset)
{
    QList<ReportRow> rows;
    if (!dataset.isOpen())
        return rows;
    const QStringList fields = dataset.fieldNames();
    for (int n = 0; n < dataset.rowCount(); ++n) {
        ReportRow row;
        for (const QString &field : fields)
            row.insert(field, dataset.valueAt(n, field));
        rows << row;
    }
    return rows;
}

QImage readPicture(const QString &path)
{
    QImageReader reader(path);
    const QImage image = reader.read();
    if (image.isNull())
        throw Error(u"无法读取图片 %1：%2"_s.arg(QDir::toNativeSeparators(path), reader.errorString()));
    return image;
}

} // namespace

LoadedTemplate loadReportTemplate(const DataFolder &folder)
{
    const QString path = folder.reportTemplate();
    if (!QFileInfo::exists(path))
        return {builtInTemplate(), u"报表模板 %1 不存在，使用内置的报表格式"_s.arg(QDir::toNativeSeparators(path))};
    return {readTemplateFile(path), {}};
}

void ensureChartPictureFolder(const DataFolder &folder)
{
    const QString dir = QFileInfo(folder.chartPicture(1)).absolutePath();
    if (!QDir().mkpath(dir))
        throw Error(u"无法创建文件夹 %1"_s.arg(QDir::toNativeSeparators(dir)));
}

ReportData collectReportData(DataStore &store, const DataFolder &folder)
{
    ReportData data;
    data.caseRecord = currentRow(store.caseRecords());
    if (data.caseRecord.isEmpty())
        throw Error(u"请选择病历"_s);
    data.settings = currentRow(store.settings());
    data.reportDate = QDate::currentDate();
    const Dataset &sets = store.resultSets();
    const bool resultsOfAnotherRecord = sets.isOpen() && !sets.isEmpty()
                                        && sets.text(u"hao"_s) != data.caseRecord.value(u"no"_s).toString();
    if (resultsOfAnotherRecord)
        return data;
    data.resultItems = allRows(store.resultItems());
    for (int n = 1; n <= 3; ++n)
        data.pictures.insert(u"p%1"_s.arg(n), readPicture(folder.chartPicture(n)));
    return data;
}

} // namespace cbc
