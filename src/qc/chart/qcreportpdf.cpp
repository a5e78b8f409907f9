/*
 * Renders a QcReport as an A4 PDF, one page per chart, into a memory buffer, then writes the
 * finished bytes to the path in one call. The PDF writer is set to 96 dpi with zero margins, so
 * painter units are pixels of a 794-wide page. On each page, PageWriter keeps a running y so that
 * the title, the lot line, the chart, the levels table, the rule-breaking runs and the corrective
 * actions stack downward. An error thrown while painting leaves the path untouched.
 */
#include "qc/chart/qcreportpdf.h"

#include "analyzer/catalogue.h"
#include "common/durablefile.h"
#include "common/error.h"
#include "qc/chart/chartpainter.h"
#include "report/reportfonts.h"

#include <QBuffer>
#include <QDir>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

using namespace Qt::StringLiterals;

namespace cbc {

namespace {

constexpr double kPageWidth = 794;  // A4 at 96 per inch
constexpr double kMargin = 48;

QString parameterTitle(const QString &code)
{
    // Catalogue codes may carry trailing spaces, so they are compared trimmed. A code not in the
    // catalogue is shown alone.
    for (const CatalogueEntry &entry : catalogue())
        if (entry.code.trimmed() == code)
            return u"%1 %2（%3）"_s.arg(code, entry.name, entry.unit);
    return code;
}

QString figure(double value)
{
    return QString::number(value, 'g', 4);
}

class PageWriter
{
public:
    explicit PageWriter(QPainter &painter)
        : m_painter(painter)
    {
    }

    // Sets the font, draws the text in a box one font-height high and moves y down by that height
    // plus the gap. y only grows; nothing here starts a new page.
    void line(const QString &text, double size = 12, bool bold = false, double gap = 4)
    {
        m_painter.setFont(reportFont({u"宋体"_s, size, bold}));
        const double height = QFontMetricsF(m_painter.font()).height();
        m_painter.setPen(Qt::black);
        m_painter.drawText(QRectF(kMargin, m_y, kPageWidth - 2 * kMargin, height), Qt::AlignLeft | Qt::AlignVCenter, text);
        m_y += height + gap;
    }
    void skip(double height) { m_y += height; }
    double y() const { return m_y; }

private:
    QPainter &m_painter;
    double m_y = kMargin;
};

void paintPage(QPainter &painter, const QcReport &report, const LeveyJenningsChart &chart)
{
    PageWriter page(painter);
    page.line(report.hospital.isEmpty() ? u"室内质控报告"_s : report.hospital + u" 室内质控报告"_s, 18, true, 8);
    page.line(u"批号 %1    参数 %2    期间 %3（%4 至 %5）"_s.arg(
        report.lot, parameterTitle(chart.code), report.span, chart.from.toString(u"yyyy-MM-dd"_s),
        chart.to.toString(u"yyyy-MM-dd"_s)));
    // The chart painter measures its labels with painter.font(), so its 10-point font is set
    // before it runs.
    painter.setFont(reportFont({u"宋体"_s, 10, false}));
    const QRectF chartArea(kMargin, page.y(), kPageWidth - 2 * kMargin, 420);
    paintLeveyJennings(painter, chartArea, chart);
    page.skip(chartArea.height() + 12);

    page.line(u"水平    靶值    靶SD    次数    均值    SD    CV%"_s, 11, true);
    for (const LevelSummary &level : chart.levels) {
        // A level with fewer than two runs in the span has no spread, so it shows dashes.
        const QString spread = level.span ? u"%1    %2    %3"_s.arg(figure(level.span->mean), figure(level.span->sd),
                                                                         QString::number(level.span->cvPercent(), 'f', 2))
                                          : u"—    —    —"_s;
        page.line(u"%1    %2    %3    %4    %5"_s.arg(level.level, figure(level.targetMean), figure(level.targetSd))
                      .arg(level.runs)
                      .arg(spread),
                  11);
    }
    page.skip(8);
    page.line(u"违反规则的结果"_s, 11, true);
    int listed = 0;
    for (const ChartPoint &point : chart.points) {
        if (point.rules.isEmpty())
            continue;
        // Lists at most 14 rule-breaking runs. A fifteenth is replaced by an ellipsis and the loop
        // stops.
        if (++listed > 14) {
            page.line(u"……"_s, 10);
            break;
        }
        page.line(u"%1  水平 %2  %3  %4%5"_s.arg(point.at.toString(u"yyyy-MM-dd HH:mm"_s), point.level, figure(point.value),
                                              point.rules, point.rejected ? u"（失控）"_s : u"（警告）"_s),
                  10, false, 2);
    }
    // "无" (none) stands in for an empty list, here and for the corrective actions.
    if (listed == 0)
        page.line(u"无"_s, 10);
    page.skip(8);
    page.line(u"纠正措施"_s, 11, true);
    for (const QString &action : report.correctiveActions)
        page.line(action, 10, false, 2);
    if (report.correctiveActions.isEmpty())
        page.line(u"无"_s, 10);
}

} // namespace

void writeQcReportPdf(const QcReport &report, const QString &path)
{
    if (report.charts.isEmpty())
        throw Error(u"批号 %1 没有可打印的质控参数（没有靶值）"_s.arg(report.lot));
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    {
        // The writer lives in this inner block so that its destruction completes the PDF in the
        // buffer before pdf.data() is read.
        QPdfWriter writer(&pdf);
        writer.setCreator(u"cbcdesk"_s);
        writer.setTitle(u"室内质控报告"_s);
        writer.setResolution(96);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter;
        if (!painter.begin(&writer))
            throw Error(u"无法写入 %1：无法开始绘制"_s.arg(QDir::toNativeSeparators(path)));
        for (qsizetype i = 0; i < report.charts.size(); ++i) {
            // Every chart after the first starts a new page.
            if (i > 0)
                writer.newPage();
            paintPage(painter, report, report.charts[i]);
        }
        painter.end();
    }
    try {
        writeFileDurably(path, pdf.data());
    } catch (const Error &e) {
        // Rethrows with the durable writer's error text after the "cannot write" prefix.
        throw Error(u"无法写入 %1"_s.arg(e.text()));
    }
}

} // namespace cbc
