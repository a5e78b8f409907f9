#pragma once

#include "qc/leveyjennings.h"

#include <QPointF>
#include <QRectF>

class QPainter;

namespace cbc {

// Where a Levey-Jennings chart's parts land in an area: the plot inside its axis labels, the SD the
// plot spans above and below the mean, the time it spans.
class ChartGeometry
{
public:
    ChartGeometry(const QRectF &area, const LeveyJenningsChart &chart);

    const QRectF &plot() const { return m_plot; }
    double sdSpan() const { return m_sdSpan; }
    double yOf(double z) const;
    double xOf(const QDateTime &at) const;
    QPointF pointAt(const ChartPoint &point) const { return {xOf(point.at), yOf(point.z)}; }

private:
    QRectF m_plot;
    double m_sdSpan = 4;
    QDateTime m_start;
    qint64 m_spanMs = 1;
};

// Draws the chart: lines at the mean and ±1, 2, 3 SD, each level's points joined in time order, a point
// that broke a rule in red with the rule's name.
void paintLeveyJennings(QPainter &painter, const QRectF &area, const LeveyJenningsChart &chart);

// The point drawn within a few pixels of pos, for its tooltip; -1 when none is.
qsizetype pointNear(const QRectF &area, const LeveyJenningsChart &chart, const QPointF &pos);
QString pointToolTip(const ChartPoint &point);

// The colour a level is drawn in, by its place among the chart's levels.
QColor levelColour(qsizetype index);

} // namespace cbc
