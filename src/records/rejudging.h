#pragma once

#include <QtGlobal>

namespace cbc {

class ChangeHistory;
class Database;

// Judges every result item of a case record again by its sex and age as they stand now, with the
// reference bounds and ranges as they stand now: after the operator corrected the sex or the age, the
// flags and range texts follow. Each changed item goes into the history and withdraws the review of
// its result set, as a correction does; the result set's critical mark follows its flags (a notice
// already given stays). One transaction; returns how many items changed.
int rejudgeCaseRecord(Database &db, qint64 recordNo, const ChangeHistory &history);

} // namespace cbc
