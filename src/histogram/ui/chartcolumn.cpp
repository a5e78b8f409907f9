#include "histogram/ui/chartcolumn.h"

#include "common/datafolder.h"
#include "common/error.h"
#include "histogram/ui/histogramchartview.h"

#include <QDir>
#include <QImageWriter>

using namespace Qt::StringLiterals;

namespace cbc {

ChartColumn::ChartColumn(QWidget *parent)
    : QWidget(parent)
    , Chart1(new HistogramChartView(Histogram::Plt, this))
    , Chart2(new HistogramChartView(Histogram::Rbc, this))
    , Chart3(new HistogramChartView(Histogram::Wbc, this))
{
    setObjectName(u"Panel2"_s);
    Chart1->setObjectName(u"Chart1"_s);
    Chart2->setObjectName(u"Chart2"_s);
    Chart3->setObjectName(u"Chart3"_s);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(Qt::white));
    setPalette(p);
    FormResize();
}

HistogramChartView *ChartColumn::chartView(Histogram histogram) const
{
    switch (histogram) {
    case Histogram::Plt: return Chart1;
    case Histogram::Rbc: return Chart2;
    case Histogram::Wbc: break;
    }
    return Chart3;
}

void ChartColumn::setAxisLabels()
{
    for (HistogramChartView *chart : {Chart1, Chart2, Chart3})
        chart->setAxisLabels();
}

void ChartColumn::clearSeries()
{
    for (HistogramChartView *chart : {Chart1, Chart2, Chart3})
        chart->clearPoints();
}

void ChartColumn::draw(const HistogramPoints &points)
{
    Chart1->setPoints(points.plt);
    Chart2->setPoints(points.rbc);
    Chart3->setPoints(points.wbc);
}

QImage ChartColumn::chartPicture(Histogram histogram)
{
    return chartView(histogram)->picture();
}

void ChartColumn::saveChartPictures(const DataFolder &folder)
{
    const Histogram order[] = {Histogram::Plt, Histogram::Rbc, Histogram::Wbc};
    for (int n = 1; n <= 3; ++n) {
        const QString path = folder.chartPicture(n);
        QImageWriter writer(path, "bmp");
        if (!writer.write(chartPicture(order[n - 1])))
            throw Error(u"无法保存图片 %1：%2"_s.arg(QDir::toNativeSeparators(path), writer.errorString()));
    }
}

void ChartColumn::FormResize()
{
    const int third = height() / 3;
    Chart3->setGeometry(0, 0, width(), third);
    Chart2->setGeometry(0, third, width(), third);
    Chart1->setGeometry(0, 2 * third, width(), third);
    for (HistogramChartView *chart : {Chart1, Chart2, Chart3})
        chart->fitToSize();
}

void ChartColumn::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    FormResize();
}

} // namespace cbc
