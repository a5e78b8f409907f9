#pragma once

#include <QString>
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

// The flag of a corrected value of parameter `code` in result set `resultSetId`: judged by the range
// stored with the item, the pair it was judged by; "↑↑"/"↓↓" beyond the critical bounds of the range
// that judges the patient of the set's case record now, when that is still the stored range.
QString correctedFlag(Database &db, qint64 resultSetId, const QString &code, const QString &value, const QString &storedRange);

} // namespace cbc
