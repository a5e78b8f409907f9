#pragma once

#include <QDate>
#include <QList>
#include <QString>

namespace cbc {

// The Westgard multirule: one warning rule and five rejection rules.
enum class WestgardRule {
    Warning12s, // one result beyond 2 SD
    Reject13s,  // one result beyond 3 SD
    Reject22s,  // two results in a row beyond 2 SD on the same side
    RejectR4s,  // the same day, one level beyond +2 SD and another beyond -2 SD
    Reject41s,  // four results in a row beyond 1 SD on the same side
    Reject10x,  // ten results in a row on the same side of the mean
};

// "1-2s", "1-3s", "2-2s", "R-4s", "4-1s", "10-x".
QString ruleName(WestgardRule rule);
bool isRejection(WestgardRule rule);

// One control result of one parameter, with the target of its level.
struct ControlResult
{
    QDate day;     // the day the control was run
    QString level; // which control level (one lot of a material has one per level)
    double value = 0;
    double mean = 0;
    double sd = 0; // no rule judges a result whose SD is not positive

    double zScore() const { return (value - mean) / sd; }
};

// The rules each result breaks, parallel to results. Results are given in the order they were run.
// A result is judged with those before it: the previous ones of its own level, and across the levels
// the other levels' results of the same day (2-2s, R-4s) and the results of all levels in a row
// (4-1s, 10-x). The rule is named on the result that completes it.
QList<QList<WestgardRule>> evaluateWestgard(const QList<ControlResult> &results);

// Whether any of the rules is a rejection.
bool anyRejection(const QList<WestgardRule> &rules);

// The rule names joined for the operator: "1-3s、2-2s".
QString ruleNames(const QList<WestgardRule> &rules);

} // namespace cbc
