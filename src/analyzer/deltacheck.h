#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

namespace cbc {

// The largest change of one parameter a patient's value may plausibly show against the previous
// result set measured at most `days` days before. Kept as typed ("20", "3"), as the ranges are.
struct DeltaLimit
{
    QString code;      // as in the catalogue
    QString maxChange; // in the parameter's unit, a positive number
    QString days;      // a whole number of days, 1 or more

    bool operator==(const DeltaLimit &) const = default;
};

// What is wrong with one row on its own (a code outside the catalogue, a change that is not a positive
// number, days that are not a whole number from 1); empty when nothing is.
QString deltaRowProblem(const DeltaLimit &limit);

struct DeltaTableProblem
{
    qsizetype row = 0; // 0-based
    QString reason;
};
// The first row that is wrong on its own or names a code an earlier row already limits.
std::optional<DeltaTableProblem> deltaTableProblem(const QList<DeltaLimit> &limits);

// The day a result set was measured, from its stored time ("2026-12-01 10:30:15"); invalid when the
// text holds no day.
QDate measurementDay(const QString &measuredAt);

// A value beyond its limit: what it was before and when.
struct DeltaFinding
{
    QString previousValue; // as stored
    QString previousMeasuredAt;
    double change = 0;     // current minus previous
};

// One value judged against the patient's previous value of the same parameter. A finding only when a
// limit names the code, both values are numbers, the previous one was measured no earlier than `days`
// days before the current day, and the change is larger than the limit: a change exactly equal to
// the limit is plausible and not marked.
struct MeasuredValue
{
    QString value;
    QString measuredAt; // riqi
};
std::optional<DeltaFinding> deltaFinding(const QList<DeltaLimit> &limits, const QString &code, const MeasuredValue &current,
                                         const MeasuredValue &previous);

// The text of a marked value's tooltip: "Δ 上次 130（2026-12-01 10:30:15），变化 -35".
QString deltaNote(const DeltaFinding &finding);

inline constexpr char16_t kDeltaMark[] = u"Δ";

} // namespace cbc
