#include "histogram/histogrampoints.h"

namespace cbc {

QList<QPointF> histogramPoints(const QList<int> &values, qsizetype maxCount)
{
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
        ++k;
    }
    return points;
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
