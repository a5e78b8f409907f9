#pragma once

#include "analyzer/bounds.h"

#include <QList>
#include <QString>
#include <optional>

namespace cbc {

// One row of the ranges by sex and age, as texts the way they are stored and exported. The age span
// runs from ageFrom inclusive to ageTo exclusive ("28d", "6m", "18y"; empty: no limit); sex is "男",
// "女" or empty for either. The critical bounds may be empty.
struct ReferenceRange
{
    QString code;
    QString sex;
    QString ageFrom;
    QString ageTo;
    QString low;
    QString high;
    QString criticalLow;
    QString criticalHigh;

    bool operator==(const ReferenceRange &) const = default;
};

// Who is judged: the case record's sex and age texts as typed.
struct Patient
{
    QString sex;
    QString age;
};

// The range that applies to parameter `code` for a patient of `sex` and an age of `ageDays` days (none:
// not known). Only rows whose sex is the patient's or empty, and whose span holds the age, match; a row
// with an age limit never matches an unknown age. Of those, a row for the patient's sex beats one for
// either sex, then the narrower span beats the wider; on a tie the earlier row wins. Codes compare as
// findBound does.
std::optional<ReferenceRange> mostSpecificRange(const QList<ReferenceRange> &ranges, const QString &code,
                                                const QString &sex, std::optional<double> ageDays);

// Said in the range text when the age could not be read and the ranges of any age were used instead.
QString unreadableAgeNote();

// The bounds an item is judged by, and the range text stored with it.
struct JudgingBounds
{
    QString lower;
    QString upper;
    QString criticalLow;
    QString criticalHigh;
    QString rangeText;
};

// The bounds for catalogue position `index`: the most specific range of the patient, or, with none, the
// reference bounds of mb and the catalogue's range text, as before ranges by sex and age existed. When
// the patient's age is missing or cannot be read and the table has rows by age for the parameter, the
// range text says so.
JudgingBounds judgingBounds(const ReferenceBounds &bounds, const QList<ReferenceRange> &ranges, int index,
                            const Patient &patient);

// The flag of a value: "↑↑" above the critical high bound, "↓↓" below the critical low one, otherwise
// flagFor's "↑", "↓" or null.
QString judgedFlag(const QString &value, const JudgingBounds &bounds);

// Whether a stored flag marks a critical value.
bool isCriticalFlag(const QString &flag);

} // namespace cbc
