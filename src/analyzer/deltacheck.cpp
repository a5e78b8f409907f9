/*
 * Validates the delta-limit table and judges one measured value against the patient's previous
 * value of the same code. deltaTableProblem runs deltaRowProblem on each row in order and only
 * then checks for a repeated code, so the row it reports is the first wrong one. The limits stay
 * as typed text, so deltaFinding parses them again and simply finds nothing when a row would not
 * have passed deltaRowProblem. deltaFinding also reads both values with toNumber and both times
 * with measurementDay before comparing. deltaNote turns a finding into the tooltip text.
 */
#include "analyzer/deltacheck.h"

#include "analyzer/catalogue.h"
#include "analyzer/flagging.h"

#include <QSet>
#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace cbc {

namespace {

// Reads the trimmed text with QString::toInt and accepts only 1 and up: "3" gives 3, while "0",
// "2.5" and the empty text give none.
std::optional<int> wholeDays(const QString &text)
{
    bool ok = false;
    const int days = text.trimmed().toInt(&ok);
    return ok && days >= 1 ? std::optional<int>(days) : std::nullopt;
}

// Values come as decimal text ("0.4", "0.1"): their difference in binary may land a hair beyond a limit
// it equals on paper, and is compared with that hair allowed.
bool beyond(double change, double limit)
{
    // Worked case: a limit of 0.3 and values 0.4 and 0.1 give a change of 0.30000000000000004,
    // which is about 5.5e-17 over the limit and so not beyond it. The allowance grows with large
    // limits: a limit of 500 allows 5e-7.
    return std::abs(change) - limit > 1e-9 * std::max(1.0, limit);
}

QString numberText(double value)
{
    // Ten significant digits print a binary difference such as 0.30000000000000004 as "0.3".
    return QString::number(value, 'g', 10);
}

} // namespace

QString deltaRowProblem(const DeltaLimit &limit)
{
    // A code passes only when catalogueCodeOf returns exactly its trimmed text.
    if (catalogueCodeOf(limit.code) != limit.code.trimmed())
        return u"项目代码“%1”不在 20 个项目之中"_s.arg(limit.code);
    const std::optional<double> change = toNumber(limit.maxChange);
    if (!change || *change <= 0)
        return u"最大变化“%1”应为大于 0 的数字"_s.arg(limit.maxChange);
    if (!wholeDays(limit.days))
        return u"天数“%1”应为 1 或更大的整数"_s.arg(limit.days);
    return {};
}

std::optional<DeltaTableProblem> deltaTableProblem(const QList<DeltaLimit> &limits)
{
    QSet<QString> seen;
    for (qsizetype row = 0; row < limits.size(); ++row) {
        if (const QString problem = deltaRowProblem(limits[row]); !problem.isEmpty())
            return DeltaTableProblem{row, problem};
        // Duplicates are compared after trimming, so "X" and " X " collide. A row that is wrong on
        // its own is reported before any duplicate check.
        const QString code = limits[row].code.trimmed();
        if (seen.contains(code))
            return DeltaTableProblem{row, u"项目代码“%1”已有一行"_s.arg(code)};
        seen.insert(code);
    }
    return std::nullopt;
}

QDate measurementDay(const QString &measuredAt)
{
    // The first ten characters after trimming must be an ISO day (YYYY-MM-DD). A shorter or
    // otherwise written text gives an invalid QDate.
    return QDate::fromString(measuredAt.trimmed().left(10), Qt::ISODate);
}

std::optional<DeltaFinding> deltaFinding(const QList<DeltaLimit> &limits, const QString &code, const MeasuredValue &current,
                                         const MeasuredValue &previous)
{
    // The first row whose trimmed code matches decides.
    const auto limit = std::find_if(limits.cbegin(), limits.cend(),
                                    [&](const DeltaLimit &l) { return l.code.trimmed() == code.trimmed(); });
    if (limit == limits.cend())
        return std::nullopt;
    const std::optional<double> maxChange = toNumber(limit->maxChange);
    const std::optional<int> days = wholeDays(limit->days);
    const std::optional<double> now = toNumber(current.value);
    const std::optional<double> before = toNumber(previous.value);
    const QDate currentDay = measurementDay(current.measuredAt);
    const QDate previousDay = measurementDay(previous.measuredAt);
    // Any piece that cannot be read means no finding rather than an error.
    if (!maxChange || !days || !now || !before || !currentDay.isValid() || !previousDay.isValid())
        return std::nullopt;
    // apart counts days from the previous day to the current day. With days "3", a value three
    // days back is judged and one four days back is not. A previous day after the current day
    // gives a negative count and is skipped.
    const qint64 apart = previousDay.daysTo(currentDay);
    if (apart < 0 || apart > *days)
        return std::nullopt;
    // Signed change: current 95 after previous 130 gives -35. beyond compares its magnitude, and
    // the finding keeps the sign.
    const double change = *now - *before;
    if (!beyond(change, *maxChange))
        return std::nullopt;
    return DeltaFinding{previous.value.trimmed(), previous.measuredAt.trimmed(), change};
}

QString deltaNote(const DeltaFinding &finding)
{
    // Only a positive change gets a "+"; QString::number already writes the "-" of a negative one.
    const QString change = (finding.change > 0 ? u"+"_s : QString()) + numberText(finding.change);
    return u"%1 上次 %2（%3），变化 %4"_s.arg(QString::fromUtf16(kDeltaMark), finding.previousValue,
                                          finding.previousMeasuredAt, change);
}

} // namespace cbc
