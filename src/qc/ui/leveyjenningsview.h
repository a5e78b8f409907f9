#pragma once

#include "qc/leveyjennings.h"

#include <QWidget>

namespace cbc {

// A Levey-Jennings chart; hovering a point shows its value, time, user and the rules it broke.
class LeveyJenningsView : public QWidget
{
    Q_OBJECT

public:
    explicit LeveyJenningsView(QWidget *parent = nullptr);

    void setChart(const LeveyJenningsChart &chart);
    const LeveyJenningsChart &chart() const { return m_chart; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    LeveyJenningsChart m_chart;
};

} // namespace cbc
