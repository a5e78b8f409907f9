#pragma once

#include "report/preparedreport.h"

class QPainter;
class QPrinter;

namespace cbc {

class ReportSource;

// Prints the report on `printer`, scaled to the printer's paper where that is smaller than the page.
// Says only what the system accepted: throws cbc::Error when the report lays out no page, when the
// printer refuses to start the job (QPainter::begin) or reports an error at its end.
void printReport(const ReportSource &source, QPrinter &printer);

// Draws the pages of `prepared` on the printer's paper with the painter begun on it, as printReport
// does; the preview draws with it too. The text at `marked` (page, index) gets the search's marker.
void paintOnPaper(QPainter &painter, QPrinter &printer, const PreparedReport &prepared,
                  std::pair<int, int> marked = {-1, -1});

// The printer's whole paper, in its orientation, in report units.
QSizeF paperInUnits(const QPrinter &printer);

// The printer a job went to, as the operator knows it: its name, or the file a PDF printer writes.
QString printerShownName(const QPrinter &printer);

} // namespace cbc
