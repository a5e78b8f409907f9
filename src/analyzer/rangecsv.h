#pragma once

#include "analyzer/referenceranges.h"

#include <QByteArray>
#include <QList>

namespace cbc {

// The ranges by sex and age as a CSV file in UTF-8: the header
// code,sex,age_from,age_to,low,high,critical_low,critical_high and a row per range. Fields may be quoted
// ("..." with "" for a quote); columns after the eighth (a source, a comment) are kept out of the
// table; blank lines are skipped.
QByteArray rangesToCsv(const QList<ReferenceRange> &ranges);

// The whole file read and checked (rangeTableProblem); throws cbc::Error naming the line and the
// reason for the first line that is wrong, so nothing of a bad file is ever taken.
QList<ReferenceRange> rangesFromCsv(const QByteArray &csv);

} // namespace cbc
