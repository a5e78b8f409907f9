/*
 * Parses strictly formatted number text and uses it to flag values against bound pairs. flagFor,
 * judgeItem and flagByRange all read their numbers through toNumber, so a value or bound that
 * fails its format yields no flag. judgeItem also chooses which range text is stored with an item.
 * flagByRange later reads the pair back from that stored text with splitRangeText.
 */
#include "analyzer/flagging.h"

#include "analyzer/catalogue.h"

#include <charconv>
#include <cmath>
#include <string>

namespace cbc {

namespace {

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

std::optional<double> toNumber(QStringView text)
{
    qsizetype i = 0;
    qsizetype n = text.size();
    // Only U+0020 is trimmed, so a tab or a full-width blank stays and makes the text fail.
    while (i < n && text[i] == u' ')
        ++i;
    while (n > i && text[n - 1] == u' ')
        --n;

    // Check the whole form first: std::from_chars alone would stop at the first character it cannot
    // use and would also take "inf", "nan" and hexadecimal forms.
    std::string ascii;
    ascii.reserve(size_t(n - i));
    // std::from_chars does not take a leading "+", so it is dropped and only a "-" is copied.
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        if (text[i] == u'-')
            ascii += '-';
        ++i;
    }
    int digits = 0;
    bool point = false;
    for (; i < n; ++i) {
        const QChar c = text[i];
        if (isDigit(c)) {
            ++digits;
        } else if (c == u'.' && !point) {
            point = true;
        } else {
            break;
        }
        ascii += char(c.unicode());
    }
    // ".5" and "5." pass, and "." alone fails, because only digits count.
    if (digits == 0)
        return std::nullopt;
    // An exponent needs at least one digit: "1e3" gives 1000, while "1e" and "1e+" fail.
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        ascii += 'e';
        ++i;
        if (i < n && (text[i] == u'+' || text[i] == u'-'))
            ascii += char(text[i++].unicode());
        int exponentDigits = 0;
        for (; i < n && isDigit(text[i]); ++i, ++exponentDigits)
            ascii += char(text[i].unicode());
        if (exponentDigits == 0)
            return std::nullopt;
    }
    // Anything left over fails, e.g. "3.5.1" stops at its second point.
    if (i != n)
        return std::nullopt;

    double value = 0;
    const auto [end, error] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    // The earlier loops have already checked the form, so this rejects values from_chars cannot
    // hold, such as "1e999".
    if (error != std::errc() || end != ascii.data() + ascii.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString flagFor(const QString &value, const QString &lower, const QString &upper)
{
    const std::optional<double> number = toNumber(value); // js
    const std::optional<double> min = toNumber(lower);
    const std::optional<double> max = toNumber(upper);
    if (!number || !min || !max)
        return QString();
    QString flag;
    // Both tests run, and the low test comes last: with lower 10, upper 4 and value 7, "↑" is set
    // first and then replaced by "↓".
    if (*number > *max)
        flag = QString(QChar(kFlagHigh));
    if (*number < *min)
        flag = QString(QChar(kFlagLow));
    return flag;
}

Judgement judgeItem(const QString &value, const QString &lower, const QString &upper, const QString &usualRange)
{
    const std::optional<double> min = toNumber(lower);
    const std::optional<double> max = toNumber(upper);
    if (!min || !max)
        return {QString(), usualRange};
    const auto [usualLower, usualUpper] = splitRangeText(usualRange);
    // Numbers are compared, not texts. Bounds "4" and "10" match a usual range "4.0-10.0", which
    // is kept. Bounds "3.5" and "10" store "3.5-10". An unreadable usual range never matches.
    const bool usual = toNumber(usualLower) == min && toNumber(usualUpper) == max;
    return {flagFor(value, lower, upper), usual ? usualRange : lower.trimmed() + u'-' + upper.trimmed()};
}

QString flagByRange(const QString &value, const QString &range)
{
    // A range chosen without a readable age carries a note after the pair: "4.0-10.0 (年龄无法识别…)".
    const auto [lower, upper] = splitRangeText(range.section(QStringLiteral(" ("), 0, 0));
    return flagFor(value, lower, upper);
}

} // namespace cbc
