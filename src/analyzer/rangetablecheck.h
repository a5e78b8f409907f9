#pragma once

#include "analyzer/referenceranges.h"

#include <QList>
#include <QString>
#include <optional>

namespace cbc {

// What is wrong with one row of the ranges by sex and age on its own: a code outside the catalogue, a
// sex other than 男, 女 or empty, an age limit that is not a number followed by d, m or y, a span that
// ends before it begins, bounds that are no numbers or not lower below upper, critical bounds inside
// the normal range. Empty when nothing is.
QString rangeRowProblem(const ReferenceRange &range);

// The first row of a whole table that is wrong on its own or whose age span crosses an earlier row's
// for the same code and sex (shares ages with it while neither span holds the other, or is the same
// span), with the reason. A span inside another is allowed: the narrower one is the more specific.
struct RangeTableProblem
{
    qsizetype row = 0; // 0-based
    QString reason;
};
std::optional<RangeTableProblem> rangeTableProblem(const QList<ReferenceRange> &ranges);

} // namespace cbc
