/*
 * Builds a parameter's control series from runs and lots and evaluates Westgard rules on it. It
 * also derives targets from a lot's own runs and judges the newest run. judgeNewestRun calls
 * seriesOf once for each catalogue entry and gathers what the newest run broke.
 */
#include "qc/controlseries.h"

#include "analyzer/catalogue.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace cbc {

namespace {

const ControlLot *lotById(const QList<ControlLot> &lots, qint64 id)
{
    for (const ControlLot &lot : lots)
        if (lot.id == id)
            return &lot;
    return nullptr;
}

} // namespace

ParameterSeries seriesOf(const QString &code, const QList<ControlRun> &runs, const QList<ControlLot> &lots)
{
    ParameterSeries series;
    series.code = code.trimmed();
    for (const ControlRun &run : runs) {
        const ControlLot *lot = lotById(lots, run.lotId);
        const auto value = run.values.constFind(series.code);
        // A run whose lot is unknown, or which lacks the value or the target, is skipped entirely.
        // That keeps runs, results and findings index-aligned.
        if (!lot || value == run.values.cend())
            continue;
        const std::optional<ControlTarget> target = lot->targetOf(series.code);
        if (!target)
            continue;
        // Stores pointers into `runs`, so the series is valid only while that list lives
        // unchanged.
        series.runs.append(&run);
        series.results.append({run.receivedAt.date(), lot->level, *value, target->mean, target->sd});
    }
    series.findings = evaluateWestgard(series.results);
    return series;
}

QList<ControlTarget> targetsFromRuns(const QList<ControlRun> &runs)
{
    QList<ControlTarget> targets;
    for (const CatalogueEntry &entry : catalogue()) {
        QList<double> values;
        for (const ControlRun &run : runs)
            if (const auto value = run.values.constFind(entry.code.trimmed()); value != run.values.cend())
                values.append(*value);
        // Only parameters every run has a value for are used. With no runs, the sizes match at
        // zero, and spreadOf returns none.
        if (values.size() != runs.size())
            continue;
        // A zero SD, from identical values, gives no target.
        if (const std::optional<Spread> spread = spreadOf(values); spread && spread->sd > 0)
            targets.append({entry.code, spread->mean, spread->sd});
    }
    return targets;
}

RunJudgement judgeNewestRun(const QList<ControlRun> &runs, const QList<ControlLot> &lots)
{
    RunJudgement judgement;
    if (runs.isEmpty())
        return judgement;
    QStringList broken;
    for (const CatalogueEntry &entry : catalogue()) {
        const ParameterSeries series = seriesOf(entry.code, runs, lots);
        // A parameter counts only when the newest run is itself in its series, by pointer, and
        // broke at least one rule there.
        if (series.runs.isEmpty() || series.runs.last() != &runs.last() || series.findings.last().isEmpty())
            continue;
        broken << series.code + u' ' + ruleNames(series.findings.last());
        // A single rejecting rule in any parameter makes the whole run out of control.
        judgement.outOfControl = judgement.outOfControl || anyRejection(series.findings.last());
    }
    judgement.rules = broken.join(u"；"_s);
    return judgement;
}

} // namespace cbc
