#pragma once

#include "histogram/histogramtext.h"

#include <QList>
#include <QPointF>

namespace cbc {

// The PLT and WBC charts show the first 513 values (x 0 to 512); the RBC chart shows every value.
inline constexpr qsizetype kPltWbcPointCount = 513;

// One point (position in the list, value) per value, at most maxCount of them (-1: all).
QList<QPointF> histogramPoints(const QList<int> &values, qsizetype maxCount = -1);

// Reads a decoded value list (numbers separated by single blanks): item k becomes the point (k, item)
// when it converts by histogramNumber; items that do not convert are skipped.
QList<QPointF> pointsFromValueList(QStringView list, qsizetype maxCount = -1);

// What a chart whose bottom axis runs from 0 to axisMax shows of points ordered by x, when drawn over
// `columns` pixel columns: per column the point with the highest value, and beyond the axis only the
// first point on either side (the line towards it enters the plot). Up to `columns` points come back
// unchanged. However long the list, the work is bounded by what lies on the axis.
QList<QPointF> pointsPerColumn(const QList<QPointF> &points, qreal axisMax, int columns);

// The points of the three charts.
struct HistogramPoints
{
    QList<QPointF> plt;
    QList<QPointF> rbc;
    QList<QPointF> wbc;
};

// The decoded values of one result set, and the points each chart draws of them.
struct DecodedHistograms
{
    QList<int> plt;
    QList<int> rbc;
    QList<int> wbc;

    HistogramPoints points() const;
};

// Decodes PLT, then RBC, then WBC; throws cbc::Error as decodeHistogram does.
DecodedHistograms decodeHistograms(const HistogramTexts &texts);

} // namespace cbc
