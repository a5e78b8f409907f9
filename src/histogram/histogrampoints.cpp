/*
 * Turns decoded histogram values, or a value list read back from text, into chart points with x as
 * the position. It also thins a long point list down to what a chart of a given pixel width can
 * show.
 */
#include "histogram/histogrampoints.h"

namespace cbc {

QList<QPointF> histogramPoints(const QList<int> &values, qsizetype maxCount)
{
    // Any negative maxCount, not only -1, takes all values.
    const qsizetype count = maxCount < 0 ? values.size() : std::min(values.size(), maxCount);
    QList<QPointF> points;
    points.reserve(count);
    for (qsizetype k = 0; k < count; ++k)
        points.append(QPointF(double(k), double(values[k])));
    return points;
}

QList<QPointF> pointsFromValueList(QStringView list, qsizetype maxCount)
{
    QList<QPointF> points;
    if (list.isEmpty())
        return points;
    qsizetype k = 0;
    for (QStringView item : list.tokenize(u' ')) {
        if (maxCount >= 0 && k >= maxCount)
            break;
        if (const auto number = histogramNumber(item))
            points.append(QPointF(double(k), *number));
        // k counts every item, converted or not, so a skipped item leaves a gap in x rather than
        // shifting later points left.
        ++k;
    }
    return points;
}

QList<QPointF> pointsPerColumn(const QList<QPointF> &points, qreal axisMax, int columns)
{
    if (points.size() <= columns || columns <= 0 || axisMax <= 0)
        return points;
    QList<QPointF> shown;
    shown.reserve(columns + 2);
    qsizetype k = 0;
    // Before the axis only the last point matters: the line from it crosses into the plot.
    while (k < points.size() && points[k].x() < 0)
        ++k;
    if (k > 0)
        shown.append(points[k - 1]);
    int lastColumn = -1;
    for (; k < points.size(); ++k) {
        const QPointF &p = points[k];
        if (p.x() > axisMax) {
            shown.append(p);
            break;
        }
        // With axisMax 512 and 256 columns, x 0 and 1 fall in column 0 and x 2 in column 1. x
        // equal to axisMax would give column 256, so it is clamped to 255.
        const int column = std::min(columns - 1, int(p.x() / axisMax * columns));
        if (column != lastColumn) {
            shown.append(p);
            lastColumn = column;
        } else if (p.y() > shown.last().y()) {
            shown.last() = p;
        }
    }
    return shown;
}

HistogramPoints DecodedHistograms::points() const
{
    return {histogramPoints(plt, kPltWbcPointCount), histogramPoints(rbc), histogramPoints(wbc, kPltWbcPointCount)};
}

DecodedHistograms decodeHistograms(const HistogramTexts &texts)
{
    DecodedHistograms decoded;
    decoded.plt = decodeHistogram(texts.plt);
    decoded.rbc = decodeHistogram(texts.rbc);
    decoded.wbc = decodeHistogram(texts.wbc);
    return decoded;
}

} // namespace cbc
