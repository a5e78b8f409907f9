#pragma once

#include <QString>

namespace cbc {

class DataStore;

// Shows a result set that was just stored: the result-set list is reloaded on its case record with
// that row current, and the result items list its 20 items in the order they were stored. Does
// nothing and returns false when either list holds a change the operator has not saved yet.
bool showResultSetInLists(DataStore &store, const QString &recordNo, qint64 resultSetId);

} // namespace cbc

namespace cbc {

enum class ItemOrder { Database, Stored };

// The result-set list over the current case record (none current: no result set).
void listResultSetsOfCurrentCase(DataStore &store);
// The result items of the current result set, in the database's order or in the order stored.
void listItemsOfCurrentResultSet(DataStore &store, ItemOrder order);

} // namespace cbc
