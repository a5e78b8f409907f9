#pragma once

#include "histogram/histogramtext.h"

#include <QChartView>
#include <QImage>
#include <QList>
#include <QPointF>

class QAreaSeries;
class QCategoryAxis;
class QLabel;
class QLineSeries;
class QValueAxis;

namespace cbc {

// What sets one histogram chart apart from the other two.
struct HistogramChartLook
{
    QString name;                              // caption at the top left: "WBC", "RBC", "PLT"
    QString title;                             // chart title
    QColor colour;                             // area colour
    qreal axisMax;                             // the bottom axis runs from 0 to here
    QList<std::pair<QString, qreal>> labels;   // the only bottom-axis labels, text at position
    int flLeft;                                // "FL" caption: left edge from the chart's left edge
    int flAboveBottom;                         // "FL" caption: top edge above the chart's bottom edge

    static const HistogramChartLook &of(Histogram histogram);
};

// One histogram: a flat area chart with a fixed bottom axis, a fitted left axis without labels, and the
// two captions laid over it (they are widgets, so they never show in the chart's picture).
class HistogramChartView : public QChartView
{
    Q_OBJECT

public:
    explicit HistogramChartView(Histogram histogram, QWidget *parent = nullptr);

    Histogram histogram() const { return m_histogram; }
    QLineSeries *pointSeries() const { return m_points; }
    QCategoryAxis *bottomAxis() const { return m_bottomAxis; }
    QValueAxis *leftAxis() const { return m_leftAxis; }
    QLabel *nameCaption() const { return m_nameCaption; }
    QLabel *flCaption() const { return m_flCaption; }

    // Replaces the bottom-axis labels with this chart's own, removing any others.
    void setAxisLabels();
    void clearPoints();
    // Replaces the points in one go and fits the left axis to them.
    void setPoints(const QList<QPointF> &points);

    // The chart's own drawing at the view's current size on white; works while the view is hidden.
    QImage picture();

    // Brings the chart, its bottom margin and the captions to the view's current size. Runs on every
    // resize; call it after resizing a view that is not shown, which gets no resize event.
    void fitToSize();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void fitLeftAxis(const QList<QPointF> &points);

    Histogram m_histogram;
    QLineSeries *m_points = nullptr;
    QAreaSeries *m_area = nullptr;
    QCategoryAxis *m_bottomAxis = nullptr;
    QValueAxis *m_leftAxis = nullptr;
    QLabel *m_nameCaption = nullptr;
    QLabel *m_flCaption = nullptr;
};

} // namespace cbc
