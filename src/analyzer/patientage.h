#pragma once

#include <QString>
#include <optional>

namespace cbc {

// Ages are compared in days. A year is 365.25 days and a month a twelfth of it, so "12个月" and "1岁"
// are the same age, and a patient's age and a range's age limit written alike always compare equal.
inline constexpr double kDaysPerYear = 365.25;
inline constexpr double kDaysPerMonth = kDaysPerYear / 12;

// A case record's age as people type it: "35" (years), "35岁", "3个月", "10天", "1岁2个月", with blanks
// anywhere. None for an empty text or one that cannot be read ("成人", "-5", "3.5.1").
std::optional<double> ageInDays(QStringView text);

// An age limit of a reference range: a number followed by d, m or y ("28d", "6m", "18y"). None for the
// empty text (no limit) and for anything else; isAgeLimit tells the two apart.
std::optional<double> ageLimitInDays(QStringView text);
bool isAgeLimit(QStringView text);

} // namespace cbc
