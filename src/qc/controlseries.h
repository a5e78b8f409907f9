#pragma once

#include "qc/controllot.h"
#include "qc/westgard.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

namespace cbc {

// One control run: the values a result set of a lot's sample number brought.
struct ControlRun
{
    qint64 id = 0;
    qint64 lotId = 0;
    QString level;
    qint64 resultSetId = 0;
    QDateTime receivedAt;
    QString storedBy;
    QString rules;             // as stored: the rules it broke when it was received
    bool outOfControl = false; // 失控
    qint64 actionId = 0;       // the corrective action that answered it; 0 while none has
    QHash<QString, double> values; // by trimmed parameter code; a value that was no number is absent
};

// The runs of one parameter that have a value and their lot a target, oldest first, with the rules
// each broke.
struct ParameterSeries
{
    QString code;
    QList<const ControlRun *> runs;
    QList<ControlResult> results;
    QList<QList<WestgardRule>> findings;
};

// Runs must be given oldest first; lots are those the runs belong to.
ParameterSeries seriesOf(const QString &code, const QList<ControlRun> &runs, const QList<ControlLot> &lots);

// What the newest of runs broke, over every parameter its lot has a target for.
struct RunJudgement
{
    QString rules; // "WBC 1-3s、1-2s；HGB 2-2s", empty when none
    bool outOfControl = false;
};
RunJudgement judgeNewestRun(const QList<ControlRun> &runs, const QList<ControlLot> &lots);

// The mean and SD of each parameter that every one of runs has a value of (at least two runs).
QList<ControlTarget> targetsFromRuns(const QList<ControlRun> &runs);

} // namespace cbc
