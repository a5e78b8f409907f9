/*
 * Builds a chart dialog of one parameter over time. linesOf turns each TrendPoint into an x in
 * epoch milliseconds and a numeric y, dropping and counting points whose time or value cannot be
 * read, and keeps the reference bounds where both parse. trendChart draws those bounds as a shaded
 * area behind the red value line and sizes both axes from the points; the constructor puts a count
 * note and a close button below.
 */
#include "records/ui/trenddialog.h"

#include "analyzer/catalogue.h"
#include "analyzer/flagging.h"

#include <QAreaSeries>
#include <QChartView>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QValueAxis>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace cbc {

namespace {

QDateTime measuredTime(const QString &measuredAt)
{
    // A full date and time is tried first, then the first ten characters as an ISO date at
    // midnight; if neither parses, the time is invalid and the point is counted as unreadable.
    const QString text = measuredAt.trimmed();
    QDateTime time = QDateTime::fromString(text, u"yyyy-MM-dd HH:mm:ss"_s);
    if (!time.isValid())
        time = QDateTime(QDate::fromString(text.left(10), Qt::ISODate), QTime(0, 0));
    return time;
}

// lower and upper always have the same length, as a bound pair is added only when both parse; they
// can be shorter than values.
struct TrendLines
{
    QList<QPointF> values;
    QList<QPointF> lower;
    QList<QPointF> upper;
    int unreadable = 0;
};

// The points as milliseconds since the epoch against values; the band where both bounds are numbers.
TrendLines linesOf(const QList<TrendPoint> &points)
{
    TrendLines lines;
    for (const TrendPoint &point : points) {
        const QDateTime time = measuredTime(point.measuredAt);
        const std::optional<double> value = toNumber(point.value);
        if (!time.isValid() || !value) {
            ++lines.unreadable;
            continue;
        }
        const double x = double(time.toMSecsSinceEpoch());
        lines.values << QPointF(x, *value);
        // Only the text before " (" is split into bounds, so anything in trailing parentheses is
        // ignored.
        const auto [low, high] = splitRangeText(point.range.section(u" ("_s, 0, 0));
        if (const std::optional<double> l = toNumber(low), h = toNumber(high); l && h) {
            lines.lower << QPointF(x, *l);
            lines.upper << QPointF(x, *h);
        }
    }
    return lines;
}

// Room above and below the values and the band, so neither touches the frame.
std::pair<double, double> valueSpan(const TrendLines &lines)
{
    double low = std::numeric_limits<double>::max();
    double high = std::numeric_limits<double>::lowest();
    for (const QList<QPointF> *line : {&lines.values, &lines.lower, &lines.upper})
        for (const QPointF &p : *line) {
            low = std::min(low, p.y());
            high = std::max(high, p.y());
        }
    // The room is 10% of the span, or 5% of high's magnitude plus 0.1 if that is larger: values
    // all at 5.0 give span 0 and room 0.35, so the axis runs from 4.65 to 5.35 before nice
    // numbers.
    const double room = std::max((high - low) * 0.1, std::abs(high) * 0.05 + 0.1);
    return {low - room, high + room};
}

QChart *trendChart(const QString &title, const QString &unit, const TrendLines &lines)
{
    auto *chart = new QChart;
    chart->setTitle(title);
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->legend()->setAlignment(Qt::AlignBottom);

    auto *axisX = new QDateTimeAxis;
    axisX->setFormat(u"MM-dd"_s);
    axisX->setTitleText(u"检测日期"_s);
    auto *axisY = new QValueAxis;
    axisY->setTitleText(unit.trimmed());
    chart->addAxis(axisX, Qt::AlignBottom);
    chart->addAxis(axisY, Qt::AlignLeft);

    // The band is drawn only when some point had both bounds, and it is added before the value
    // line so it lies behind it.
    if (!lines.lower.isEmpty()) {
        auto *upper = new QLineSeries;
        auto *lower = new QLineSeries;
        upper->append(lines.upper);
        lower->append(lines.lower);
        auto *band = new QAreaSeries(upper, lower);
        band->setName(u"参考范围"_s);
        band->setColor(QColor(64, 128, 128, 60));
        band->setBorderColor(QColor(64, 128, 128, 120));
        chart->addSeries(band);
        band->attachAxis(axisX);
        band->attachAxis(axisY);
    }
    auto *values = new QLineSeries;
    values->setName(u"结果"_s);
    values->append(lines.values);
    values->setPointsVisible(true);
    values->setPointLabelsVisible(true);
    values->setPointLabelsFormat(u"@yPoint"_s);
    values->setPointLabelsClipping(false);
    QPen pen(QColor(200, 40, 40));
    pen.setWidth(2);
    values->setPen(pen);
    chart->addSeries(values);
    values->attachAxis(axisX);
    values->attachAxis(axisY);

    // First and last are taken as the earliest and latest times, so the points are expected in
    // time order.
    if (!lines.values.isEmpty()) {
        // A day on either side, so a single point or a single day still has a span.
        constexpr double day = 24.0 * 3600 * 1000;
        axisX->setRange(QDateTime::fromMSecsSinceEpoch(qint64(lines.values.first().x() - day)),
                        QDateTime::fromMSecsSinceEpoch(qint64(lines.values.last().x() + day)));
        const auto [low, high] = valueSpan(lines);
        axisY->setRange(low, high);
        // Rounding the ticks can widen the range further.
        axisY->applyNiceNumbers();
    }
    return chart;
}

} // namespace

TrendDialog::TrendDialog(const QString &title, const QString &unit, const QList<TrendPoint> &points, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(u"trendDialog"_s);
    setWindowTitle(title);
    resize(820, 520);
    const TrendLines lines = linesOf(points);
    chartView = new QChartView(trendChart(title, unit, lines), this);
    chartView->setRenderHint(QPainter::Antialiasing);
    // The count covers every point passed in, the unreadable ones reported after it included.
    QString text = u"共 %1 次结果"_s.arg(points.size());
    if (lines.unreadable > 0)
        text += u"，其中 %1 次不是数值，未画出"_s.arg(lines.unreadable);
    note = new QLabel(text, this);
    auto *close = new QPushButton(u"关闭"_s, this);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(chartView, 1);
    layout->addWidget(note);
    layout->addWidget(close, 0, Qt::AlignRight);
}

} // namespace cbc
