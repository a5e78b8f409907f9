#pragma once

#include "analyzer/deltacheck.h"

#include <QByteArray>
#include <QList>

namespace cbc {

// The delta check table as a CSV file in UTF-8: the header code,max_change,days and a row per
// parameter; columns after the third (a source, a comment) are kept out; blank lines are skipped.
QByteArray deltaLimitsToCsv(const QList<DeltaLimit> &limits);

// The whole file read and checked (deltaTableProblem); throws cbc::Error naming the line and the
// reason for the first line that is wrong, so nothing of a bad file is taken.
QList<DeltaLimit> deltaLimitsFromCsv(const QByteArray &csv);

} // namespace cbc
