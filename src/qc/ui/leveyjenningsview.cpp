/*
 * A widget that keeps its own copy of a Levey-Jennings chart and paints it with paintLeveyJennings
 * over its whole rectangle. It answers tooltip events by asking pointNear which point lies under
 * the cursor in that same rectangle. Calling setChart schedules a repaint.
 */
#include "qc/ui/leveyjenningsview.h"

#include "qc/chart/chartpainter.h"

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

namespace cbc {

LeveyJenningsView::LeveyJenningsView(QWidget *parent)
    : QWidget(parent)
{
    setMinimumSize(480, 260);
    setMouseTracking(true);
}

void LeveyJenningsView::setChart(const LeveyJenningsChart &chart)
{
    m_chart = chart;
    update();
}

void LeveyJenningsView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintLeveyJennings(painter, QRectF(rect()), m_chart);
}

bool LeveyJenningsView::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto *help = static_cast<QHelpEvent *>(event);
        // pointNear gets the same rectangle that paintEvent draws into, so hit-testing follows the
        // drawn layout. A negative index means no point is near.
        const qsizetype index = pointNear(QRectF(rect()), m_chart, help->pos());
        if (index >= 0)
            QToolTip::showText(help->globalPos(), pointToolTip(m_chart.points[index]), this);
        else
            QToolTip::hideText();
        // The event is consumed in both branches, so the base class adds no tooltip of its own.
        return true;
    }
    return QWidget::event(event);
}

} // namespace cbc
