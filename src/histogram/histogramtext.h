#pragma once

#include <QList>
#include <QString>
#include <QStringView>
#include <optional>

namespace cbc {

// The three histogram texts of one result set (fields RBC, PLT, WBC of table shuju), exactly as the
// analyzer's blocks stood in the reception log.
struct HistogramTexts
{
    QString rbc;
    QString plt;
    QString wbc;
};

enum class Histogram { Plt, Rbc, Wbc };

// The values of a histogram text, one per character in channel order. A backslash starts an escape:
// \0 \a \b \t \n \v \f \r \e give 0 7 8 9 10 11 12 13 27, \xHH gives the hex number HH, a backslash
// before any other character gives that character's code (so \\ is 92). "\x" with fewer than two
// characters after it is the letter x; a backslash at the very end adds nothing.
// Throws cbc::Error when "\x" is followed by two characters that are not both hex digits.
QList<int> decodeHistogram(QStringView text);

// The decoded values written as decimal numbers with one blank between each two ("65 0 200").
QString decodedValueList(const QList<int> &values);

// A number as the histograms read it: optional sign, digits with at most one '.' and at least one
// digit, optional exponent (e or E, optional sign, digits). The separator is always '.', whatever
// the regional settings say. Nothing else converts, blanks included.
std::optional<double> histogramNumber(QStringView item);

} // namespace cbc
