#pragma once

#include "qc/controllot.h"
#include "qc/controlseries.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace cbc {

// One run of one parameter on a Levey-Jennings chart.
struct ChartPoint
{
    QDateTime at;
    QString level;
    QString user;
    double value = 0;
    double z = 0;      // in SD of its level's target: the chart's vertical position
    QString rules;     // the rules it broke, "1-3s、1-2s"; empty when none
    bool rejected = false;
};

// What a level's runs of the span came to, beside its target.
struct LevelSummary
{
    QString level;
    double targetMean = 0;
    double targetSd = 0;
    int runs = 0;
    std::optional<Spread> span; // mean, SD and CV of the span's values; none for fewer than two
};

// The Levey-Jennings chart of one parameter of a lot number over a span of days, every level on one
// scale of SD from its own target.
struct LeveyJenningsChart
{
    QString lot;
    QString code;
    QDate from;
    QDate to;
    QList<ChartPoint> points; // in time order
    QList<LevelSummary> levels;
};

// The chart of code from the runs (oldest first; those before `from` count for the rules only).
LeveyJenningsChart leveyJenningsChart(const QString &lot, const QString &code, const QDate &from, const QDate &to,
                                      const QList<ControlRun> &runs, const QList<ControlLot> &lots);

} // namespace cbc
