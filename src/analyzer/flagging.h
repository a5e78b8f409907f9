#pragma once

#include <QString>
#include <optional>

namespace cbc {

// A value or bound text as a number: optional blanks, an optional sign, digits with at most one
// decimal point and at least one digit, an optional exponent, optional blanks. The analyzer writes a
// period, so the period is the decimal separator whatever the locale. Anything else, the empty text
// included, does not convert.
std::optional<double> toNumber(QStringView text);

// The high/low flag of a result item: "↑" above the upper bound, then "↓" below the lower one (so an
// inverted pair with the value between them gives "↓"). A value on a bound is not flagged; the null
// text when any of the three texts does not convert.
QString flagFor(const QString &value, const QString &lower, const QString &upper);

inline constexpr char16_t kFlagHigh = u'\u2191';
inline constexpr char16_t kFlagLow = u'\u2193';

} // namespace cbc
