/*
 * Decodes the analyzer's escaped histogram text into integer values and writes values back as a
 * blank-separated list. histogramNumber reads the items of such a list back, checking a strict
 * grammar before QLocale's C conversion.
 */
#include "histogram/histogramtext.h"

#include "common/error.h"

#include <QLocale>
#include <cmath>

using namespace Qt::StringLiterals;

namespace cbc {

namespace {

int hexDigit(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

int escapedValue(char16_t c)
{
    switch (c) {
    case u'0': return 0;
    case u'a': return 7;
    case u'b': return 8;
    case u't': return 9;
    case u'n': return 10;
    case u'v': return 11;
    case u'f': return 12;
    case u'r': return 13;
    case u'e': return 27;
    default: return c;
    }
}

bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

} // namespace

QList<int> decodeHistogram(QStringView text)
{
    QList<int> values;
    values.reserve(text.size());
    const char16_t *s = text.utf16();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (s[i] != u'\\') {
            // A plain character's value is its UTF-16 code, so values can exceed 255.
            values.append(s[i]);
            continue;
        }
        if (++i == n)
            break; // a backslash at the end adds nothing
        if (s[i] != u'x') {
            values.append(escapedValue(s[i]));
            continue;
        }
        // n - i counts the x and what follows it. For "\xA" at the end it is 2, so the x is kept
        // as a letter and the A then decodes as a plain character, 65.
        if (n - i <= 2) { // fewer than two characters after the x: it stands for itself
            values.append(u'x');
            continue;
        }
        const int high = hexDigit(s[i + 1]);
        const int low = hexDigit(s[i + 2]);
        if (high < 0 || low < 0)
            throw Error(u"直方图数据有误：\\x%1 不是十六进制数"_s.arg(text.mid(i + 1, 2)));
        values.append(high * 16 + low);
        // This skips the two hex digits, and the loop's ++i then moves past them.
        i += 2;
    }
    return values;
}

QString decodedValueList(const QList<int> &values)
{
    QString list;
    list.reserve(values.size() * 4);
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (i > 0)
            list += u' ';
        list += QString::number(values[i]);
    }
    return list;
}

std::optional<double> histogramNumber(QStringView item)
{
    qsizetype i = 0;
    const qsizetype n = item.size();
    // At most one leading sign is taken. Inputs such as ".", "+" or "-5e" fail below.
    if (i < n && (item[i] == u'+' || item[i] == u'-'))
        ++i;
    int digits = 0;
    bool point = false;
    for (; i < n; ++i) {
        if (isDigit(item[i].unicode()))
            ++digits;
        else if (item[i] == u'.' && !point)
            point = true;
        else
            break;
    }
    if (digits == 0)
        return std::nullopt;
    if (i < n && (item[i] == u'e' || item[i] == u'E')) {
        ++i;
        if (i < n && (item[i] == u'+' || item[i] == u'-'))
            ++i;
        const qsizetype exponentStart = i;
        while (i < n && isDigit(item[i].unicode()))
            ++i;
        if (i == exponentStart)
            return std::nullopt;
    }
    // Anything left over, such as a blank or a second '.' as in "1.2.3", makes the whole item fail
    // instead of reading only a prefix.
    if (i != n)
        return std::nullopt;
    bool ok = false;
    const double number = QLocale::c().toDouble(item, &ok);
    // The grammar lets through exponents too large for a double, such as 1e999; those are refused
    // here.
    if (!ok || !std::isfinite(number))
        return std::nullopt;
    return number;
}

} // namespace cbc
