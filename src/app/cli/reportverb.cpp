/*
 * Writes the lab report of one case record to a PDF, RTF or JPEG file. It takes the single output
 * option, opens the data folder and database, and picks the result set to show. It draws the
 * histogram charts in a ChartColumn that is never shown and saves their pictures to the data
 * folder. Only then are the report data collected, since collectReportData reads chart pictures 1
 * to 3 back from that folder. The template, the data and a one-page ReportSource are then exported
 * to the chosen path.
 */
#include "app/cli/verb.h"
#include "app/cli/verbsupport.h"
#include "common/error.h"
#include "histogram/ui/chartcolumn.h"
#include "histogram/ui/histogramactions.h"
#include "records/caserecords.h"
#include "records/database.h"
#include "records/resultsets.h"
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
    parser.addOption({u"set"_s, u"结果编号（表 shuju 的 id；默认该病历最新的结果）"_s, u"ID"_s});
    parser.addOption({u"pdf"_s, u"写成 PDF 文件"_s, u"F"_s});
    parser.addOption({u"rtf"_s, u"写成 RTF 文件"_s, u"F"_s});
    parser.addOption({u"jpeg"_s, u"写成 JPEG 图片"_s, u"F"_s});
}

struct Output
{
    QString format;
    QString path;
};

// Each set format option is collected, in the order pdf, rtf, jpeg. None at all, or two such as
// --pdf a.pdf --rtf b.rtf, throws rather than writing several files.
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

// The result set the report shows: --set ID, which must belong to the case record, or else the
// record's newest result set. A record without one has no report.
ResultSet chosenResultSet(Database &db, qint64 recordNo, const QCommandLineParser &parser)
{
    const ResultSetRepository resultSets(db);
    if (!parser.isSet(u"set"_s)) {
        const QList<ResultSetSummary> sets = resultSets.ofCaseRecord(recordNo);
        // The last summary of the list is taken as the newest. An empty list, and a summary whose
        // set cannot be read, both end in the no-results error.
        std::optional<ResultSet> newest = sets.isEmpty() ? std::nullopt : resultSets.resultSet(sets.constLast().id);
        if (!newest)
            throw Error(QString::fromUtf16(kNoResultsText));
        return *newest;
    }
    const QString setId = parser.value(u"set"_s);
    bool isNumber = false;
    // Text that is no number, such as abc, skips the lookup and gets the same error as an unknown
    // id.
    const qint64 id = setId.toLongLong(&isNumber);
    std::optional<ResultSet> set = isNumber ? resultSets.resultSet(id) : std::nullopt;
    // recordNo is held as text, so the key is compared as its decimal string, and another record's
    // set is refused like a missing one.
    if (!set || set->recordNo != QString::number(recordNo))
        throw Error(u"病历 %1 没有编号为 %2 的结果"_s.arg(QString::number(recordNo), setId));
    return *set;
}

int runReport(const QCommandLineParser &parser, QTextStream &out)
{
    const Output output = outputFrom(parser);
    const DataFolder folder = dataFolderFrom(parser);
    Database db(connectionFrom(parser, folder));
    const qint64 recordNo = requireCaseRecordKey(db, parser);
    const ResultSet shown = chosenResultSet(db, recordNo, parser);

    ChartColumn charts;
    charts.resize(kChartColumnWidth, kChartColumnHeight);
    charts.fitChartsToColumn(); // a window that is never shown gets no resize event
    drawHistogramTexts(charts, HistogramTexts{shown.rbc, shown.plt, shown.wbc});
    // The pictures must be on disk before collectReportData, which throws when one cannot be read.
    ensureChartPictureFolder(folder);
    charts.saveChartPictures(folder);

    const LoadedTemplate loaded = loadReportTemplate(folder);
    if (!loaded.notice.isEmpty())
        out << loaded.notice << u'\n';
    const ReportKeys keys{recordNo, shown.id, true};
    const ReportSource report(loaded.layout, collectReportData(db, keys, folder), ReportSource::Pages::One);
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
    // The charts are widgets, so this verb asks for a widgets application object.
    return {u"report"_s, u"把病历 NO 的检验报告写成 PDF、RTF 或 JPEG 文件"_s, Verb::Needs::Widgets, addReportOptions,
            runReport};
}

} // namespace cbc
