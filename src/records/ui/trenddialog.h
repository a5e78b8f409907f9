#pragma once

#include "records/patienthistory.h"

#include <QDialog>

class QChartView;
class QLabel;

namespace cbc {

// The trend of one parameter over a patient's result sets: the values in time order as a line with
// their points, the reference range each was judged by as a shaded band behind them. Values that are
// no numbers are left out and counted below the chart.
class TrendDialog : public QDialog
{
    Q_OBJECT

public:
    TrendDialog(const QString &title, const QString &unit, const QList<TrendPoint> &points, QWidget *parent = nullptr);

    QChartView *chartView = nullptr;
    QLabel *note = nullptr;
};

} // namespace cbc
