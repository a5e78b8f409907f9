/*
 * Chooses the reference range a patient is judged by and flags a value against it.
 * mostSpecificRange filters the rows by code, sex and age, then keeps the most specific one.
 * judgingBounds uses that row, or falls back to the reference bounds and the catalogue's range
 * text when no row matches. judgedFlag tries the critical bounds before flagFor's normal ones, and
 * isCriticalFlag recognises only the two flags defined here.
 */
#include "analyzer/referenceranges.h"

#include "analyzer/catalogue.h"
#include "analyzer/flagging.h"
#include "analyzer/patientage.h"

#include <algorithm>
#include <limits>

using namespace Qt::StringLiterals;

namespace cbc {

namespace {

const QString criticalHighFlag = u"\u2191\u2191"_s;
const QString criticalLowFlag = u"\u2193\u2193"_s;

// Surrounding spaces and letter case are ignored, so " hgb" matches "HGB".
bool sameCode(const QString &a, const QString &b)
{
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

bool hasAgeLimit(const ReferenceRange &range)
{
    return !range.ageFrom.trimmed().isEmpty() || !range.ageTo.trimmed().isEmpty();
}

// A missing or unreadable limit counts as open, from 0 or up to infinity. A row with no limits is
// therefore infinitely wide, and any row with a readable limit is narrower.
double spanWidth(const ReferenceRange &range)
{
    const std::optional<double> from = ageLimitInDays(range.ageFrom);
    const std::optional<double> to = ageLimitInDays(range.ageTo);
    return to.value_or(std::numeric_limits<double>::infinity()) - from.value_or(0);
}

// A limit that is present but unreadable rejects every age, because each check needs
// ageLimitInDays to give a value. The lower limit is inclusive and the upper exclusive, so an age
// equal to ageTo falls outside.
bool holdsAge(const ReferenceRange &range, std::optional<double> ageDays)
{
    if (!hasAgeLimit(range))
        return true;
    if (!ageDays)
        return false;
    const QString from = range.ageFrom.trimmed();
    const QString to = range.ageTo.trimmed();
    if (!from.isEmpty() && !(ageLimitInDays(from) && *ageDays >= *ageLimitInDays(from)))
        return false;
    if (!to.isEmpty() && !(ageLimitInDays(to) && *ageDays < *ageLimitInDays(to)))
        return false;
    return true;
}

} // namespace

std::optional<ReferenceRange> mostSpecificRange(const QList<ReferenceRange> &ranges, const QString &code,
                                                const QString &sex, std::optional<double> ageDays)
{
    const QString patientSex = sex.trimmed();
    const ReferenceRange *best = nullptr;
    for (const ReferenceRange &range : ranges) {
        const QString rangeSex = range.sex.trimmed();
        if (!sameCode(range.code, code) || !holdsAge(range, ageDays))
            continue;
        if (!rangeSex.isEmpty() && rangeSex != patientSex)
            continue;
        if (!best) {
            best = &range;
            continue;
        }
        // When only one of the two rows is for a specific sex, that row wins whatever its span.
        // Width decides only between rows that are alike in sex.
        const bool bySex = !rangeSex.isEmpty();
        const bool bestBySex = !best->sex.trimmed().isEmpty();
        if (bySex != bestBySex) {
            if (bySex)
                best = &range;
            continue;
        }
        // Strict less-than keeps the earlier row when two widths are equal.
        if (spanWidth(range) < spanWidth(*best))
            best = &range;
    }
    if (!best)
        return std::nullopt;
    return *best;
}

QString unreadableAgeNote()
{
    return u"年龄无法识别，按通用范围判断"_s;
}

JudgingBounds judgingBounds(const ReferenceBounds &bounds, const QList<ReferenceRange> &ranges, int index,
                            const Patient &patient)
{
    // index must lie within the catalogue.
    const CatalogueEntry &entry = catalogue()[size_t(index)];
    const std::optional<double> age = ageInDays(patient.age);
    JudgingBounds judging;
    if (const std::optional<ReferenceRange> range = mostSpecificRange(ranges, entry.code, patient.sex, age)) {
        // The range text joins low and high, so "3.5" and "9.5" give "3.5-9.5".
        judging = {range->low.trimmed(), range->high.trimmed(), range->criticalLow.trimmed(),
                   range->criticalHigh.trimmed(), range->low.trimmed() + u'-' + range->high.trimmed()};
    } else {
        // The printed range is the pair the flag comes from, even where 设置 moved a bound away from
        // the catalogue's usual text.
        const QString lower = bounds.lower(index);
        const QString upper = bounds.upper(index);
        judging = {lower, upper, QString(), QString(), judgeItem(QString(), lower, upper, entry.range).range};
    }
    // The note is added only when some row for this code has an age limit. Rows without an age
    // limit would have matched an unreadable age anyway.
    if (!age) {
        const bool agesMatter = std::any_of(ranges.cbegin(), ranges.cend(), [&](const ReferenceRange &range) {
            return sameCode(range.code, entry.code) && hasAgeLimit(range);
        });
        if (agesMatter)
            judging.rangeText += u" ("_s + unreadableAgeNote() + u')';
    }
    return judging;
}

QString judgedFlag(const QString &value, const JudgingBounds &bounds)
{
    // A non-numeric value skips the critical checks and goes straight to flagFor. An unreadable
    // critical bound is ignored, and critical low is tested before critical high.
    const std::optional<double> number = toNumber(value);
    if (number) {
        const std::optional<double> criticalHigh = toNumber(bounds.criticalHigh);
        const std::optional<double> criticalLow = toNumber(bounds.criticalLow);
        if (criticalLow && *number < *criticalLow)
            return criticalLowFlag;
        if (criticalHigh && *number > *criticalHigh)
            return criticalHighFlag;
    }
    return flagFor(value, bounds.lower, bounds.upper);
}

bool isCriticalFlag(const QString &flag)
{
    return flag == criticalHighFlag || flag == criticalLowFlag;
}

} // namespace cbc
