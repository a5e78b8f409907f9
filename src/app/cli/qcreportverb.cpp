/*
 * Defines the qc-report verb. It turns a lot and a month into a span of days with monthSpan,
 * builds the lot's control report over that span, and writes it as a PDF with one page per chart.
 * The verb is registered with Verb::Needs::Gui.
 */
#include "app/cli/verb.h"
#include "app/cli/verbsupport.h"
#include "app/qcreportinputs.h"
#include "common/error.h"
#include "records/database.h"

#include <QDir>
#include <QTextStream>

using namespace Qt::StringLiterals;

namespace cbc {

namespace {

void addQcReportOptions(QCommandLineParser &parser)
{
    parser.addOption({u"lot"_s, u"质控品批号"_s, u"L"_s});
    parser.addOption({u"month"_s, u"月份，例如 2026-12"_s, u"YYYY-MM"_s});
    parser.addOption({u"pdf"_s, u"写入的 PDF 文件"_s, u"F"_s});
}

// One A4 page a parameter of the lot, for the month.
int runQcReport(const QCommandLineParser &parser, QTextStream &out)
{
    const QString lot = parser.value(u"lot"_s).trimmed();
    const QString pdf = parser.value(u"pdf"_s);
    // All three options are required, and any missing one gives the same usage line.
    if (lot.isEmpty() || pdf.isEmpty() || !parser.isSet(u"month"_s))
        throw Error(u"用法：cbcdesk qc-report --lot L --month YYYY-MM --pdf F"_s);
    const auto [from, to] = monthSpan(parser.value(u"month"_s));
    const DataFolder folder = dataFolderFrom(parser);
    Database db(connectionFrom(parser, folder));
    const QcReport report = controlReport(db, lot, from, to, from.toString(u"yyyy-MM"_s));
    writeQcReportPdf(report, pdf);
    out << u"已写入质控报告 %1（%2 页）\n"_s.arg(QDir::toNativeSeparators(pdf)).arg(report.charts.size());
    return 0;
}

} // namespace

Verb qcReportVerb()
{
    return {u"qc-report"_s, u"把一个批号一个月的质控图写成 PDF（每个参数一页）"_s, Verb::Needs::Gui, addQcReportOptions,
            runQcReport};
}

} // namespace cbc
