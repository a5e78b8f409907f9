#pragma once

#include "report/preparedreport.h"

#include <QSet>

class QPainter;

namespace cbc {

// Draws one laid-out page with a painter on any device: the preview, the printer, a PDF or a picture.
// `scale` is device pixels per report unit; the page's top left corner is the painter's origin.
// Texts whose index is in `highlighted` get a marker behind them (the preview's search).
void paintPage(QPainter &painter, const ReportPage &page, double scale, const QSet<int> &highlighted = {});

} // namespace cbc
