#include "app/cli/verb.h"
#include "app/cli/verbsupport.h"
#include "common/error.h"
#include "histogram/ui/chartcolumn.h"
#include "histogram/ui/histogramactions.h"
#include "records/datastore.h"
#include "records/resultsetlists.h"
#include "report/reportexport.h"
#include "report/reportsource.h"
#include "app/reportinputs.h"

#include <QDir>
#include <QTextStream>

using namespace Qt::StringLiterals;

namespace cbc {

namespace {

// The charts take the size they have in the main window's column: 432 pixels wide, a third each.
constexpr int kChartColumnWidth = 432;
constexpr int kChartColumnHeight = 900;

void addReportOptions(QCommandLineParser &parser)
{
    addRecordOption(parser);
    parser.addOption({u"set"_s, u"结果编号（表 shuju 的 id；默认该病历的第一个结果）"_s, u"ID"_s});
    parser.addOption({u"pdf"_s, u"写成 PDF 文件"_s, u"F"_s});
    parser.addOption({u"rtf"_s, u"写成 RTF 文件"_s, u"F"_s});
    parser.addOption({u"jpeg"_s, u"写成 JPEG 图片"_s, u"F"_s});
}

struct Output
{
    QString format;
    QString path;
};

Output outputFrom(const QCommandLineParser &parser)
{
    QList<Output> chosen;
    for (const QString &format : {u"pdf"_s, u"rtf"_s, u"jpeg"_s}) {
        if (parser.isSet(format))
            chosen << Output{format, parser.value(format)};
    }
    if (chosen.size() != 1)
        throw Error(u"请指定一个输出文件：--pdf F、--rtf F 或 --jpeg F"_s);
    return chosen.constFirst();
}

// Makes the result set ID current among the case record's result sets and lists its result items.
void selectResultSet(DataStore &store, const QString &recordNo, const QString &setId)
{
    Dataset &rows = store.resultSets();
    for (int row = 0; row < rows.rowCount(); ++row) {
        if (rows.valueAt(row, u"id"_s).toString() == setId) {
            rows.moveTo(row);
            listItemsOfCurrentResultSet(store); // as a click on the result set
            return;
        }
    }
    throw Error(u"病历 %1 没有编号为 %2 的结果"_s.arg(recordNo, setId));
}

int runReport(const QCommandLineParser &parser, QTextStream &out)
{
    const Output output = outputFrom(parser);
    const DataFolder folder = dataFolderFrom(parser);
    DataStore store(connectionFrom(parser, folder));
    const QString recordNo = requireCaseRecord(store, parser);

    Dataset &cases = store.caseRecords();
    cases.setStatement(u"select * from x where no=:no"_s);
    cases.setParameter(u"no"_s, recordNo.toLongLong());
    cases.open();

    ChartColumn charts;
    charts.resize(kChartColumnWidth, kChartColumnHeight);
    charts.fitChartsToColumn(); // a window that is never shown gets no resize event
    HistogramActions histograms(store, charts, folder);
    histograms.reloadAndDrawFirstResultSet(); // the first result set, as after a search
    if (parser.isSet(u"set"_s)) {
        selectResultSet(store, recordNo, parser.value(u"set"_s));
        histograms.drawHistograms();
    }
    ensureChartPictureFolder(folder);
    charts.saveChartPictures(folder);

    const LoadedTemplate loaded = loadReportTemplate(folder);
    if (!loaded.notice.isEmpty())
        out << loaded.notice << u'\n';
    const ReportSource report(loaded.layout,
                              collectReportData(store, folder));
    if (output.format == u"pdf"_s)
        exportPdf(report, output.path);
    else if (output.format == u"rtf"_s)
        exportRtf(report, output.path);
    else
        exportJpeg(report, output.path);
    out << u"已写入 %1\n"_s.arg(QDir::toNativeSeparators(output.path));
    return 0;
}

} // namespace

Verb reportVerb()
{
    return {u"report"_s, u"把病历 NO 的检验报告写成 PDF、RTF 或 JPEG 文件"_s, Verb::Needs::Widgets, addReportOptions,
            runReport};
}

} // namespace cbc
