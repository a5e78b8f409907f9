/*
 * Prints a report and paints laid-out pages on a printer's paper, for both printing and the
 * preview. printReport lays the report out for the printer. paintOnPaper then fits each page to
 * the paper with the offset and factor from fitOnPaper and paints it, and paperInUnits gives the
 * paper size that fitting needs. Each failure of printReport surfaces as a cbc::Error.
 */
#include "report/ui/reportprinting.h"

#include "common/error.h"
#include "report/pagefit.h"
#include "report/pagepainter.h"
#include "report/reportfonts.h"
#include "report/reportsource.h"

#include <QDir>
#include <QPainter>
#include <QPrinter>

using namespace Qt::StringLiterals;

namespace cbc {

QSizeF paperInUnits(const QPrinter &printer)
{
    // Report units are 96 per inch and a point is 1/72 inch. An A4 sheet 595 points wide thus
    // becomes about 793 units.
    constexpr double kUnitsPerPoint = 96.0 / 72.0;
    return printer.pageLayout().fullRect(QPageLayout::Point).size() * kUnitsPerPoint;
}

QString printerShownName(const QPrinter &printer)
{
    if (printer.outputFormat() == QPrinter::PdfFormat)
        return QDir::toNativeSeparators(printer.outputFileName());
    return printer.printerName();
}

void paintOnPaper(QPainter &painter, QPrinter &printer, const PreparedReport &prepared, std::pair<int, int> marked)
{
    const double scale = unitScale(printer);
    const PageFit fit = fitOnPaper(prepared.pageSize, paperInUnits(printer));
    for (int page = 0; page < prepared.pages.size(); ++page) {
        // Each page after the first starts a new sheet. The first sheet is already open once the
        // painter has begun.
        if (page > 0)
            printer.newPage();
        painter.save();
        // The printer draws from the paper's corner (full page): the page's own margins are in its layout.
        painter.translate(fit.offset * scale);
        painter.scale(fit.factor, fit.factor);
        const QSet<int> highlighted = page == marked.first ? QSet<int>{marked.second} : QSet<int>{};
        paintPage(painter, prepared.pages.at(page), scale, highlighted);
        painter.restore();
    }
}

void printReport(const ReportSource &source, QPrinter &printer)
{
    printer.setFullPage(true);
    const PreparedReport prepared = source.prepare(printer);
    if (prepared.pages.isEmpty())
        throw Error(u"报表没有排出任何一页，没有打印"_s);
    const QString name = printerShownName(printer);
    QPainter painter;
    if (!painter.begin(&printer))
        throw Error(u"打印机 %1 没有接受打印任务"_s.arg(name));
    paintOnPaper(painter, printer, prepared);
    const bool finished = painter.end();
    if (!finished || printer.printerState() == QPrinter::Error || printer.printerState() == QPrinter::Aborted)
        throw Error(u"打印机 %1 报告打印出错，报告可能没有打印出来"_s.arg(name));
}

} // namespace cbc
