/*
 * Paints a Levey-Jennings chart with a QPainter and maps a mouse position back to one of its
 * points. paintLeveyJennings and pointNear each build a ChartGeometry from the same area and
 * chart. That object fixes the plot rectangle, the SD span shown above and below the mean, and the
 * time span, so a hit test lands where a point was drawn. Painting runs in a fixed order: white
 * fill, day grid and date labels, SD limit lines, then antialiased level polylines and markers,
 * and last the legend. levelColour ties a level's position in chart.levels to the one colour its
 * lines, markers and legend entry share.
 */
#include "qc/chart/chartpainter.h"

#include <QColor>
#include <QFontMetricsF>
#include <QPainter>
#include <QPolygonF>
#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace cbc {

namespace {

const QColor kViolation(200, 0, 0);

// A level absent from chart.levels gets levels.size(), one past the last. Points of unlisted
// levels therefore form one extra group, which drawLevels also draws.
qsizetype levelIndex(const LeveyJenningsChart &chart, const QString &level)
{
    for (qsizetype i = 0; i < chart.levels.size(); ++i)
        if (chart.levels[i].level == level)
            return i;
    return chart.levels.size();
}

void drawLimitLines(QPainter &painter, const ChartGeometry &g, const LeveyJenningsChart &chart)
{
    const QRectF &plot = g.plot();
    const QFontMetricsF metrics(painter.font());
    // With a single level, each label also shows the value the line stands for, its target mean
    // plus k SD. For example, mean 5, SD 0.2 and k = 2 give "+2SD 5.4".
    const bool oneLevel = chart.levels.size() == 1;
    for (int k = -3; k <= 3; ++k) {
        const double y = g.yOf(k);
        // The mean is green, ±3 SD red like a violation, ±2 SD orange and ±1 SD grey.
        QPen pen(k == 0 ? QColor(0, 128, 0) : (std::abs(k) == 3 ? kViolation : std::abs(k) == 2 ? QColor(230, 140, 0) : QColor(150, 150, 150)));
        pen.setWidthF(k == 0 ? 1.5 : 1.0);
        if (k != 0)
            pen.setStyle(Qt::DashLine);
        painter.setPen(pen);
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        QString label = k == 0 ? u"均值"_s : u"%1%2SD"_s.arg(k > 0 ? u"+"_s : u"-"_s).arg(std::abs(k));
        if (oneLevel)
            label += u" %1"_s.arg(chart.levels[0].targetMean + k * chart.levels[0].targetSd, 0, 'g', 4);
        painter.setPen(Qt::black);
        // Labels are right-aligned in a box that ends 4 px left of the plot, inside the left
        // margin ChartGeometry reserves.
        painter.drawText(QRectF(plot.left() - 200, y - metrics.height() / 2, 196, metrics.height()),
                         Qt::AlignRight | Qt::AlignVCenter, label);
    }
}

void drawDays(QPainter &painter, const ChartGeometry &g, const LeveyJenningsChart &chart)
{
    const QRectF &plot = g.plot();
    const QFontMetricsF metrics(painter.font());
    // Counts both end days: 1 to 31 of a month gives 31. The count is at least 1, so a `to` before
    // `from` cannot divide by zero.
    const qint64 days = std::max<qint64>(1, chart.from.daysTo(chart.to) + 1);
    const double dayWidth = plot.width() / double(days);
    // Labels only every n-th day so labels do not overlap. Each label is given 1.4 times the width
    // of "00-00". With a 30 px label and 10 px days, ceil(4.2) = 5, so every fifth day is
    // labelled.
    const int every = std::max(1, int(std::ceil(metrics.horizontalAdvance(u"00-00"_s) * 1.4 / dayWidth)));
    painter.setPen(QColor(220, 220, 220));
    // days + 1 vertical lines bound the days' columns.
    for (qint64 d = 0; d <= days; ++d) {
        const double x = plot.left() + dayWidth * double(d);
        painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
    }
    painter.setPen(Qt::black);
    for (qint64 d = 0; d < days; d += every) {
        // Each date label is centred in its day's column.
        const double x = plot.left() + dayWidth * (double(d) + 0.5);
        painter.drawText(QRectF(x - 40, plot.bottom() + 2, 80, metrics.height()), Qt::AlignHCenter | Qt::AlignTop,
                         chart.from.addDays(d).toString(u"MM-dd"_s));
    }
    painter.drawRect(plot);
}

void drawLevels(QPainter &painter, const ChartGeometry &g, const LeveyJenningsChart &chart)
{
    const double radius = std::max(2.5, g.plot().height() / 120);
    // Runs up to and including levels.size() to cover the extra group of points whose level is not
    // listed. Each level pass rescans every point.
    for (qsizetype level = 0; level <= chart.levels.size(); ++level) {
        // A polyline rather than a path: a path is stroked as one outline, many times slower.
        QPolygonF line;
        for (const ChartPoint &point : chart.points)
            if (levelIndex(chart, point.level) == level)
                line << g.pointAt(point);
        QPen pen(levelColour(level), 1);
        // A cosmetic pen stays 1 px wide under any painter transform.
        pen.setCosmetic(true);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPolyline(line);
    }
    const QFontMetricsF metrics(painter.font());
    for (const ChartPoint &point : chart.points) {
        const QPointF at = g.pointAt(point);
        const QColor colour = point.rules.isEmpty() ? levelColour(levelIndex(chart, point.level)) : kViolation;
        painter.setPen(QPen(colour, 1));
        // A rule-breaking point is drawn in red: filled when rejected, hollow white when only a
        // warning. A point that broke no rule is filled in its level's colour.
        painter.setBrush(point.rejected || point.rules.isEmpty() ? QBrush(colour) : QBrush(Qt::white));
        painter.drawEllipse(at, radius, radius);
        if (!point.rules.isEmpty()) {
            painter.setPen(kViolation);
            // The rule text goes above a point on or above the mean and below one under it, so it
            // sits on the side away from the mean line.
            const double above = point.z >= 0 ? -radius - metrics.height() : radius;
            painter.drawText(QRectF(at.x() - 60, at.y() + above, 120, metrics.height()), Qt::AlignHCenter, point.rules);
        }
    }
    painter.setBrush(Qt::NoBrush);
}

// Which colour is which level, along the top edge of the plot.
void drawLegend(QPainter &painter, const ChartGeometry &g, const LeveyJenningsChart &chart)
{
    const QFontMetricsF metrics(painter.font());
    double x = g.plot().left() + 6;
    const double y = g.plot().top() - metrics.height() - 1;
    for (qsizetype i = 0; i < chart.levels.size(); ++i) {
        painter.setPen(levelColour(i));
        painter.setBrush(levelColour(i));
        painter.drawEllipse(QPointF(x + 4, y + metrics.height() / 2), 3.5, 3.5);
        painter.setPen(Qt::black);
        const QString text = u"水平 %1"_s.arg(chart.levels[i].level);
        painter.drawText(QPointF(x + 12, y + metrics.ascent()), text);
        x += 24 + metrics.horizontalAdvance(text);
    }
    painter.setBrush(Qt::NoBrush);
}

} // namespace

QColor levelColour(qsizetype index)
{
    static const QColor colours[] = {QColor(0, 90, 200), QColor(0, 140, 90), QColor(130, 50, 170), QColor(90, 90, 90)};
    // Index 3 and beyond all share the fourth colour.
    return colours[std::min<qsizetype>(index, 3)];
}

ChartGeometry::ChartGeometry(const QRectF &area, const LeveyJenningsChart &chart)
{
    // The left margin is 15% of the width, at most 110, for the limit labels. The top keeps 22 for
    // the legend, the bottom 24 for the date labels, and the right 12.
    m_plot = area.adjusted(std::min(110.0, area.width() * 0.15), 22, -12, -24);
    for (const ChartPoint &point : chart.points)
        m_sdSpan = std::max(m_sdSpan, std::ceil(std::abs(point.z) + 0.5));
    // At most 10 SD; a point beyond that is pinned to the edge by yOf.
    m_sdSpan = std::min(m_sdSpan, 10.0);
    m_start = QDateTime(chart.from, QTime(0, 0));
    // Runs from midnight of `from` to midnight after `to`, so the last day's runs fit. The span is
    // at least 1 ms so xOf never divides by zero.
    m_spanMs = std::max<qint64>(1, m_start.msecsTo(QDateTime(chart.to.addDays(1), QTime(0, 0))));
}

double ChartGeometry::yOf(double z) const
{
    const double clamped = std::clamp(z, -m_sdSpan, m_sdSpan);
    // z = +sdSpan maps to the plot's top, 0 to its centre and −sdSpan to its bottom.
    return m_plot.center().y() - clamped / m_sdSpan * m_plot.height() / 2;
}

double ChartGeometry::xOf(const QDateTime &at) const
{
    // Not clamped: a time outside the span maps outside the plot.
    return m_plot.left() + m_plot.width() * double(m_start.msecsTo(at)) / double(m_spanMs);
}

void paintLeveyJennings(QPainter &painter, const QRectF &area, const LeveyJenningsChart &chart)
{
    // save/restore keeps the pen, brush, font and antialiasing hint set here from reaching the
    // caller.
    painter.save();
    const ChartGeometry g(area, chart);
    painter.fillRect(area, Qt::white);
    drawDays(painter, g, chart);
    drawLimitLines(painter, g, chart);
    // Only the points and their lines are smoothed: the grid is straight, and smoothing it costs most.
    painter.setRenderHint(QPainter::Antialiasing);
    drawLevels(painter, g, chart);
    drawLegend(painter, g, chart);
    painter.restore();
}

qsizetype pointNear(const QRectF &area, const LeveyJenningsChart &chart, const QPointF &pos)
{
    const ChartGeometry g(area, chart);
    qsizetype nearest = -1;
    // Accepts points within 6 px, compared as squared distances. Because the test is <=, the later
    // of equally near points wins, and that is the one drawn on top.
    double best = 6 * 6;
    for (qsizetype i = 0; i < chart.points.size(); ++i) {
        const QPointF d = g.pointAt(chart.points[i]) - pos;
        const double distance = d.x() * d.x() + d.y() * d.y();
        if (distance <= best) {
            best = distance;
            nearest = i;
        }
    }
    return nearest;
}

QString pointToolTip(const ChartPoint &point)
{
    QString text = u"水平 %1：%2\n时间：%3\n操作者：%4"_s.arg(point.level)
                       .arg(point.value, 0, 'g', 6)
                       .arg(point.at.toString(u"yyyy-MM-dd HH:mm:ss"_s), point.user.isEmpty() ? u"—"_s : point.user);
    // Rejected runs are marked out of control (失控); others with rules are marked as warnings (警告).
    if (!point.rules.isEmpty())
        text += u"\n违反规则：%1%2"_s.arg(point.rules, point.rejected ? u"（失控）"_s : u"（警告）"_s);
    return text;
}

} // namespace cbc
