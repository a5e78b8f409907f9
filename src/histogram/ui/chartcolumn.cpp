/*
 * Lays out the three histogram chart views in a white column, passes drawing calls to all three,
 * and saves their pictures as BMP files. The views are child widgets created in the constructor.
 * fitChartsToColumn places them, and it runs again on each resize so the views keep sharing the
 * height in thirds.
 */
#include "histogram/ui/chartcolumn.h"
#include "common/fileerrors.h"

#include "common/datafolder.h"
#include "common/durablefile.h"
#include "common/error.h"
#include "histogram/ui/histogramchartview.h"

#include <QBuffer>
#include <QDir>
#include <QImageWriter>

using namespace Qt::StringLiterals;

namespace cbc {

ChartColumn::ChartColumn(QWidget *parent)
    : QWidget(parent)
    , m_pltChart(new HistogramChartView(Histogram::Plt, this))
    , m_rbcChart(new HistogramChartView(Histogram::Rbc, this))
    , m_wbcChart(new HistogramChartView(Histogram::Wbc, this))
{
    setObjectName(u"Panel2"_s);
    m_pltChart->setObjectName(u"Chart1"_s);
    m_rbcChart->setObjectName(u"Chart2"_s);
    m_wbcChart->setObjectName(u"Chart3"_s);
    // Auto-fill with a white Window colour paints the whole column white. That includes any rows
    // below the charts left by rounding the thirds down: a height of 100 gives thirds of 33 and
    // one row to spare.
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(Qt::white));
    setPalette(p);
    fitChartsToColumn();
}

HistogramChartView *ChartColumn::chartView(Histogram histogram) const
{
    switch (histogram) {
    case Histogram::Plt: return m_pltChart;
    case Histogram::Rbc: return m_rbcChart;
    // Wbc falls through to the return after the switch, so every path returns a view.
    case Histogram::Wbc: break;
    }
    return m_wbcChart;
}

void ChartColumn::setAxisLabels()
{
    for (HistogramChartView *chart : {m_pltChart, m_rbcChart, m_wbcChart})
        chart->setAxisLabels();
}

void ChartColumn::clearSeries()
{
    for (HistogramChartView *chart : {m_pltChart, m_rbcChart, m_wbcChart})
        chart->clearPoints();
}

void ChartColumn::draw(const HistogramPoints &points)
{
    m_pltChart->setPoints(points.plt);
    m_rbcChart->setPoints(points.rbc);
    m_wbcChart->setPoints(points.wbc);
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
        // The picture is encoded into memory first, so an encoding failure throws before the file
        // is touched, and the durable writer gets complete bytes.
        QBuffer bmp;
        bmp.open(QIODevice::WriteOnly);
        QImageWriter writer(&bmp, "bmp");
        if (!writer.write(chartPicture(order[n - 1])))
            throw Error(u"无法保存图片 %1：%2"_s.arg(QDir::toNativeSeparators(path), fileReasonText(writer.errorString())));
        try {
            writeFileDurably(path, bmp.data());
        } catch (const Error &e) {
            // A picture already written earlier in the loop stays replaced; the loop stops at the
            // first failure.
            throw Error(u"无法保存图片 %1"_s.arg(e.text()));
        }
    }
}

void ChartColumn::fitChartsToColumn()
{
    const int third = height() / 3;
    m_wbcChart->setGeometry(0, 0, width(), third);
    m_rbcChart->setGeometry(0, third, width(), third);
    m_pltChart->setGeometry(0, 2 * third, width(), third);
    for (HistogramChartView *chart : {m_pltChart, m_rbcChart, m_wbcChart})
        chart->fitToSize();
}

void ChartColumn::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitChartsToColumn();
}

} // namespace cbc
