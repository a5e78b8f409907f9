#pragma once

#include <QPointF>
#include <QSizeF>

namespace cbc {

// How a report page stands on a paper: a paper smaller than the page in either direction (A4 turned
// to landscape, A5, Letter) takes the whole page scaled down and centred across, never a clipped one.
// Sizes and the offset are in report units (1/96 inch).
struct PageFit
{
    double factor = 1;  // at most 1: a page is never enlarged
    QPointF offset;     // where the page's top left corner stands on the paper
};

PageFit fitOnPaper(const QSizeF &page, const QSizeF &paper);

} // namespace cbc
