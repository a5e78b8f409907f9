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

// An item judged against one bound pair: its flag and the range text stored beside it (fanwei).
struct Judgement
{
    QString flag;
    QString range;
};

// Judges a value against a bound pair. The range text is the pair the flag came from, so the printed
// range never contradicts the flag: `usualRange` (the catalogue's text) when the pair holds the same
// numbers, else "lower-upper" as the bounds are written. A pair that cannot judge (a bound that is
// not a number) flags nothing and keeps `usualRange`.
Judgement judgeItem(const QString &value, const QString &lower, const QString &upper, const QString &usualRange);

// The flag of a corrected value, judged by the range text stored with its item ("4.0-10.0"), which is
// the pair the item was judged by when it was imported.
QString flagByRange(const QString &value, const QString &range);

inline constexpr char16_t kFlagHigh = u'\u2191';
inline constexpr char16_t kFlagLow = u'\u2193';

} // namespace cbc
