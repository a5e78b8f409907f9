#include "histogram/ui/histogramchartview.h"

#include "histogram/histogrampoints.h"

#include <QAreaSeries>
#include <QCategoryAxis>
#include <QGraphicsLayout>
#include <QLabel>
#include <QLineSeries>
#include <QPainter>
#include <QValueAxis>

using namespace Qt::StringLiterals;

namespace cbc {

namespace {

// Room around the plot. The bottom margin is a tenth of the chart's height; the right one leaves the
// end of the bottom axis clear for the "FL" caption.
constexpr int kLeftMargin = 4;
constexpr int kTopMargin = 2;
constexpr int kRightMargin = 36;

QPen thinnestPen()
{
    return QPen(QColor(Qt::black), 0);
}

} // namespace

const HistogramChartLook &HistogramChartLook::of(Histogram histogram)
{
    static const HistogramChartLook plt{u"PLT"_s, u"PLT   Histogram"_s, QColor(0, 255, 64), 512,
                                        {{u"10"_s, 50}, {u"20"_s, 256}, {u"30"_s, 462}}, 406, 34};
    static const HistogramChartLook rbc{u"RBC"_s, u"RBC Histogram"_s, QColor(0, 128, 255), 712,
                                        {{u"50"_s, 50}, {u"100"_s, 256}, {u"150"_s, 462}}, 404, 38};
    static const HistogramChartLook wbc{u"WBC"_s, u"WBC   Histogram"_s, QColor(255, 0, 255), 512,
                                        {{u"100"_s, 100}, {u"200"_s, 200}, {u"300"_s, 300}, {u"400"_s, 400}}, 404, 37};
    switch (histogram) {
    case Histogram::Plt: return plt;
    case Histogram::Rbc: return rbc;
    case Histogram::Wbc: break;
    }
    return wbc;
}

HistogramChartView::HistogramChartView(Histogram histogram, QWidget *parent)
    : QChartView(parent)
    , m_histogram(histogram)
{
    const HistogramChartLook &look = HistogramChartLook::of(histogram);

    auto *chart = new QChart;
    // The chart draws its title as rich text, which would fold the blanks of "WBC   Histogram" into one.
    chart->setTitle(QString(look.title).replace(u' ', QChar::Nbsp));
    chart->setTitleBrush(QColor(Qt::black));
    chart->legend()->hide();
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setBackgroundBrush(QColor(Qt::white));
    chart->setBackgroundPen(Qt::NoPen);
    chart->setBackgroundRoundness(0);
    chart->setDropShadowEnabled(false);
    chart->setPlotAreaBackgroundVisible(false);

    m_points = new QLineSeries;
    m_area = new QAreaSeries(m_points);
    m_points->setParent(m_area);
    chart->addSeries(m_area);

    m_bottomAxis = new QCategoryAxis;
    m_leftAxis = new QValueAxis;
    chart->addAxis(m_bottomAxis, Qt::AlignBottom);
    chart->addAxis(m_leftAxis, Qt::AlignLeft);
    m_area->attachAxis(m_bottomAxis);
    m_area->attachAxis(m_leftAxis);

    // Styled after the series and axes joined the chart, so the theme does not paint over it.
    m_area->setBrush(look.colour);
    m_area->setPen(Qt::NoPen);
    m_area->setPointsVisible(false);

    m_bottomAxis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    m_bottomAxis->setStartValue(0);
    m_bottomAxis->setRange(0, look.axisMax);
    m_bottomAxis->setGridLineVisible(false);
    m_bottomAxis->setMinorGridLineVisible(false);
    m_bottomAxis->setLinePen(thinnestPen());
    m_bottomAxis->setLabelsColor(QColor(Qt::black));

    m_leftAxis->setLabelsVisible(false);
    m_leftAxis->setGridLineVisible(false);
    m_leftAxis->setMinorGridLineVisible(false);
    m_leftAxis->setLinePen(thinnestPen());
    fitLeftAxis({});

    setChart(chart);
    setFrameShape(QFrame::NoFrame);
    setRubberBand(QChartView::NoRubberBand);
    setDragMode(QGraphicsView::NoDrag);
    setInteractive(false);
    setRenderHint(QPainter::Antialiasing);
    setBackgroundBrush(QColor(Qt::white));

    m_nameCaption = new QLabel(look.name, this);
    m_flCaption = new QLabel(u"FL"_s, this);
    for (QLabel *caption : {m_nameCaption, m_flCaption}) {
        caption->setAttribute(Qt::WA_TransparentForMouseEvents);
        QPalette palette = caption->palette();
        palette.setColor(QPalette::WindowText, QColor(Qt::black));
        caption->setPalette(palette);
        caption->adjustSize();
    }
    setAxisLabels();
    fitToSize();
}

void HistogramChartView::setAxisLabels()
{
    for (const QString &label : m_bottomAxis->categoriesLabels())
        m_bottomAxis->remove(label);
    for (const auto &[text, position] : HistogramChartLook::of(m_histogram).labels)
        m_bottomAxis->append(text, position);
}

void HistogramChartView::clearPoints()
{
    // The left axis keeps its range: it has no labels, so an empty chart looks the same either way,
    // and a drawing that follows sets it once instead of twice.
    m_points->clear();
}

void HistogramChartView::setPoints(const QList<QPointF> &points)
{
    // Axis first: the area's outline is then worked out once, for the new range and the new points.
    // The axis is fitted to every value, as before; the series gets only what the plot can show, so a
    // stored histogram of a million values draws as fast as an ordinary one. Never fewer columns than
    // positions on the axis: an ordinary result set is drawn point for point.
    fitLeftAxis(points);
    const HistogramChartLook &look = HistogramChartLook::of(m_histogram);
    const int columns = std::max(int(chart()->plotArea().width()), int(look.axisMax) + 1);
    m_points->replace(pointsPerColumn(points, look.axisMax, columns));
}

void HistogramChartView::fitLeftAxis(const QList<QPointF> &points)
{
    // The area is filled from 0 up, so the axis always holds 0.
    qreal low = 0;
    qreal high = 0;
    for (const QPointF &p : points) {
        low = std::min(low, p.y());
        high = std::max(high, p.y());
    }
    if (high <= low)
        high = low + 1;
    m_leftAxis->setRange(low, high);
}

void HistogramChartView::fitToSize()
{
    QChart *c = chart();
    c->setMargins(QMargins(kLeftMargin, kTopMargin, kRightMargin, height() / 10));
    if (c->size() != QSizeF(size())) {
        c->resize(size());
        setSceneRect(QRectF(QPointF(0, 0), QSizeF(size())));
    }
    const HistogramChartLook &look = HistogramChartLook::of(m_histogram);
    m_nameCaption->move(6, 6);
    m_flCaption->move(look.flLeft, height() - look.flAboveBottom);
}

QImage HistogramChartView::picture()
{
    fitToSize();
    if (QGraphicsLayout *layout = chart()->layout())
        layout->activate();
    QImage image(size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    scene()->render(&painter, QRectF(image.rect()), QRectF(QPointF(0, 0), QSizeF(size())));
    return image;
}

void HistogramChartView::resizeEvent(QResizeEvent *event)
{
    QChartView::resizeEvent(event);
    fitToSize();
}

} // namespace cbc
