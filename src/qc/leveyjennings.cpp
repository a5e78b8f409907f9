/*
 * Builds a Levey-Jennings chart of one code for a lot number over a date range. The series, and
 * with it the Westgard evaluation, spans all given runs, so earlier runs still count for the
 * rules. Only runs dated within from..to become points and feed each level's spread. One level
 * summary is added for each lot entry of the lot number that has a target for the code.
 */
#include "qc/leveyjennings.h"

namespace cbc {

LeveyJenningsChart leveyJenningsChart(const QString &lot, const QString &code, const QDate &from, const QDate &to,
                                      const QList<ControlRun> &runs, const QList<ControlLot> &lots)
{
    LeveyJenningsChart chart{lot, code.trimmed(), from, to, {}, {}};
    const ParameterSeries series = seriesOf(code, runs, lots);
    QHash<QString, QList<double>> valuesByLevel;
    for (qsizetype i = 0; i < series.runs.size(); ++i) {
        const ControlRun &run = *series.runs[i];
        const QDate day = run.receivedAt.date();
        // Runs outside the range are left off the chart but have already shaped the findings of
        // later runs.
        if (day < from || day > to)
            continue;
        const ControlResult &result = series.results[i];
        chart.points.append({run.receivedAt, result.level, run.storedBy, result.value, result.zScore(),
                             ruleNames(series.findings[i]), anyRejection(series.findings[i])});
        valuesByLevel[result.level].append(result.value);
    }
    for (const ControlLot &level : lots) {
        const std::optional<ControlTarget> target = level.targetOf(code);
        if (level.lot != lot || !target)
            continue;
        // Values are matched to the lot entry by level name. A level with no runs in the span gets
        // 0 runs and no spread.
        const QList<double> values = valuesByLevel.value(level.level);
        chart.levels.append({level.level, target->mean, target->sd, int(values.size()), spreadOf(values)});
    }
    return chart;
}

} // namespace cbc
