/*
 * Free helpers that test and split received analyzer text: the text before or after a substring, a
 * blank test, a line splitter and a comma-text field splitter. They share no state, and none of
 * them changes its input.
 */
#include "analyzer/texthelpers.h"

using namespace Qt::StringLiterals;

namespace cbc {

namespace {

// Codes 0 to 32 count as blank here, NUL included, unlike isSeparatorBlank.
bool isBlankChar(QChar c)
{
    return c.unicode() <= 32;
}

// Blanks and control characters that separate fields; a NUL never reaches here.
bool isSeparatorBlank(QChar c)
{
    return c.unicode() >= 1 && c.unicode() <= 32;
}

} // namespace

QString textBefore(const QString &substr, const QString &str)
{
    const qsizetype at = str.indexOf(substr);
    // A match at position 0 also gives the empty string, the same as no match.
    return at <= 0 ? QString() : str.left(at);
}

QString textAfter(const QString &substr, const QString &str)
{
    const qsizetype at = str.indexOf(substr);
    return at < 0 ? QString() : str.mid(at + substr.size());
}

bool isBlank(QStringView text)
{
    for (QChar c : text) {
        if (!isBlankChar(c))
            return false;
    }
    return true;
}

QStringList splitLines(QStringView text)
{
    QStringList lines;
    qsizetype start = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n') {
            lines << text.mid(start, i - start).toString();
            // A CR LF pair is one break, so "a\r\nb" gives ["a", "b"]; "a\n\nb" gives ["a", "",
            // "b"].
            i += (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ? 2 : 1;
            start = i;
        } else {
            ++i;
        }
    }
    // Text after the last break becomes the last line; "a\n" leaves start at the end and gives
    // just ["a"].
    if (start < text.size())
        lines << text.mid(start).toString();
    return lines;
}

QStringList splitCommaText(QStringView text)
{
    const qsizetype nul = text.indexOf(QChar(0));
    if (nul >= 0)
        text = text.left(nul);
    const qsizetype n = text.size();

    QStringList fields;
    qsizetype i = 0;
    auto skipBlanks = [&] {
        while (i < n && isSeparatorBlank(text[i]))
            ++i;
    };

    skipBlanks();
    while (i < n) {
        // The quoted field runs to its closing quote, or to the end of the text when none comes.
        if (text[i] == u'"') {
            QString field;
            ++i;
            while (i < n) {
                if (text[i] == u'"') {
                    if (i + 1 < n && text[i + 1] == u'"') {
                        field += u'"';
                        i += 2;
                        continue;
                    }
                    ++i; // the closing quote
                    break;
                }
                field += text[i++];
            }
            fields << field;
        } else {
            const qsizetype start = i;
            // An unquoted field stops at a comma or at any blank, so "a b" gives two fields.
            while (i < n && text[i] != u',' && !isBlankChar(text[i]))
                ++i;
            fields << text.mid(start, i - start).toString();
        }
        // A character that follows a field and is neither a blank nor a comma starts the next
        // field, so "\"x\"y" gives ["x", "y"].
        skipBlanks();
        if (i < n && text[i] == u',') {
            // The loop ends before it can read a field after a final comma, so that empty field is
            // added here. "a," gives ["a", ""], but "a, " gives only ["a"], because the blank
            // after the comma is skipped first.
            if (i == n - 1)
                fields << QString();
            ++i;
            skipBlanks();
        }
    }
    return fields;
}

} // namespace cbc
