#pragma once

#include "histogram/histogrampoints.h"

#include <QImage>
#include <QWidget>

namespace cbc {

class DataFolder;
class HistogramChartView;

// The chart column of the main window: the WBC chart at the top, the RBC chart below it, the PLT chart
// at the bottom, each a third of the column's height.
class ChartColumn : public QWidget
{
    Q_OBJECT

public:
    explicit ChartColumn(QWidget *parent = nullptr);

    HistogramChartView *chartView(Histogram histogram) const;

    // Replaces the bottom-axis labels of the three charts; every drawing starts with it.
    void setAxisLabels();
    void clearSeries();
    // Each series gets its whole point list at once.
    void draw(const HistogramPoints &points);

    // The chart's own drawing at its current size on white, without the captions.
    QImage chartPicture(Histogram histogram);
    // data/p1.bmp (PLT), p2.bmp (RBC), p3.bmp (WBC), in that order, each replaced whole through the
    // durable writer. Throws cbc::Error with the path and the system's reason when one cannot be written.
    void saveChartPictures(const DataFolder &folder);

    // Gives each chart a third of the column's height, rounded down, and the column's width.
    void fitChartsToColumn(); // FormResize

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    HistogramChartView *m_pltChart; // Chart1: PLT, bottom
    HistogramChartView *m_rbcChart; // Chart2: RBC, middle
    HistogramChartView *m_wbcChart; // Chart3: WBC, top
};

} // namespace cbc
