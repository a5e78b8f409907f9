/*
 * Converts typed patient ages and range age limits into days, so both compare on one scale.
 * ageInDays takes a bare number as years, or a run of amount–unit pairs matched against
 * kPatientUnits. ageLimitInDays reads a number with a single d, m or y suffix. Both read their
 * numbers through plainNumber, which screens the characters before toNumber parses them.
 */
#include "analyzer/patientage.h"

#include "analyzer/flagging.h"

using namespace Qt::StringLiterals;

namespace cbc {

namespace {

struct AgeUnit
{
    QStringView text;
    double days;
};

// Longest first, so "个月" is taken before "月".
constexpr AgeUnit kPatientUnits[] = {{u"个月", kDaysPerMonth}, {u"周岁", kDaysPerYear}, {u"岁", kDaysPerYear},
                                     {u"年", kDaysPerYear},    {u"月", kDaysPerMonth},   {u"周", 7.0},
                                     {u"天", 1.0},             {u"日", 1.0}};

// A plain number: digits with at most one decimal point, no sign, no exponent.
std::optional<double> plainNumber(QStringView text)
{
    if (text.isEmpty())
        return std::nullopt;
    // QChar::isDigit also accepts non-ASCII digits such as full-width ones, so the code point is
    // limited to ASCII.
    for (QChar c : text)
        if (!(c.isDigit() && c.unicode() < 128) && c != u'.')
            return std::nullopt;
    return toNumber(text);
}

} // namespace

std::optional<double> ageInDays(QStringView text)
{
    QString compact = text.toString();
    // Removes ASCII and ideographic blanks everywhere, so "1 岁 2 个月" reads as "1岁2个月".
    compact.remove(u' ').remove(u'\u3000');
    if (compact.isEmpty())
        return std::nullopt;
    // A bare number is years, as the age box has always been filled in.
    if (const std::optional<double> years = plainNumber(compact))
        return *years * kDaysPerYear;

    // Worked case: "1岁2个月" sums 1 × 365.25 + 2 × 30.4375 = 426.125 days.
    double days = 0;
    QStringView rest(compact);
    double lastUnit = 0;
    while (!rest.isEmpty()) {
        qsizetype digits = 0;
        // An empty digit run, as at "岁" or a letter, makes plainNumber fail and ends the read.
        while (digits < rest.size() && ((rest[digits].isDigit() && rest[digits].unicode() < 128) || rest[digits] == u'.'))
            ++digits;
        const std::optional<double> amount = plainNumber(rest.left(digits));
        if (!amount)
            return std::nullopt;
        rest = rest.mid(digits);
        const AgeUnit *unit = nullptr;
        for (const AgeUnit &candidate : kPatientUnits)
            if (rest.startsWith(candidate.text)) {
                unit = &candidate;
                break;
            }
        // Units come from the largest down, each once: "1岁2个月", not "2个月1岁".
        if (!unit || (lastUnit != 0 && unit->days >= lastUnit))
            return std::nullopt;
        lastUnit = unit->days;
        days += *amount * unit->days;
        rest = rest.mid(unit->text.size());
    }
    return days;
}

std::optional<double> ageLimitInDays(QStringView text)
{
    const QStringView trimmed = text.trimmed();
    // At least one digit and the unit letter are needed.
    if (trimmed.size() < 2)
        return std::nullopt;
    // The unit is lowered, so "18Y" reads like "18y".
    const QChar unit = trimmed.back().toLower();
    const std::optional<double> amount = plainNumber(trimmed.chopped(1));
    if (!amount)
        return std::nullopt;
    if (unit == u'd')
        return *amount;
    if (unit == u'm')
        return *amount * kDaysPerMonth;
    if (unit == u'y')
        return *amount * kDaysPerYear;
    return std::nullopt;
}

bool isAgeLimit(QStringView text)
{
    return ageLimitInDays(text).has_value();
}

} // namespace cbc
