#pragma once

#include <QList>
#include <QString>

namespace cbc {

// What the maintenance steps read and mend in our tables of an SQLite file, each through a
// connection of its own.

// The catalogue has 20 parameters; the reference-range table holds one row for each.
inline constexpr int kRangeRows = 20;

// The ids of the result sets that have none of their items (an import that stopped between its
// stages), in id order. Reads only.
QList<qint64> resultSetsWithoutItems(const QString &file);

// Deletes the result sets an import had begun and not completed: the row stored first, without
// sample id, date or items. For a copy, which must hold whole result sets only.
void removeUnfinishedResultSets(const QString &file);

// Why the reference-range table cannot serve the flagging: not 20 rows, or a bound that is not a
// number. Empty when it can. Reads only.
QString rangeRowsProblem(const QString &file);

} // namespace cbc
