#pragma once

#include <QString>

namespace cbc {

class DataStore;

// The statements of the result-set list and the result items list; every screen and command that
// lists them goes through these, so the lists read the same everywhere. Both are in stored order.

// The result-set list over the current case record (none current: no result set).
void listResultSetsOfCurrentCase(DataStore &store);
// The result items of the current result set.
void listItemsOfCurrentResultSet(DataStore &store);

// Shows a result set that was just stored: the result-set list is reloaded on its case record with
// that row current, and the result items list its 20 items. Does nothing and returns false when
// either list holds a change the operator has not saved yet.
bool showResultSetInLists(DataStore &store, const QString &recordNo, qint64 resultSetId);

} // namespace cbc
