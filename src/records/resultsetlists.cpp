/*
 * Opens the result-set and result-item datasets on one parent key through a shared statement
 * builder, so every caller gets the same filter and key order. The current-row variants take that
 * key from the dataset above. showResultSetInLists reloads both lists around a given set, and only
 * when neither list is being edited.
 */
#include "records/resultsetlists.h"

#include "records/datastore.h"
#include "db/schema.h"
#include "db/tables.h"

using namespace Qt::StringLiterals;

namespace cbc {

namespace {

QString currentKey(const Dataset &dataset, const QString &field)
{
    // A closed dataset gives an empty key instead of being read.
    return dataset.isOpen() ? dataset.text(field) : QString();
}

// The rows of one table that belong to the row named by hao, in the order they were stored.
void listRowsOf(Dataset &list, const QString &table, const QString &parentColumn, const QString &idColumn,
                const QString &hao)
{
    list.setStatement(u"select * from %1 where %2=:hao"_s.arg(table, parentColumn));
    // The table and parent column go in as given; only the id column of the order clause is
    // quoted.
    list.addLine(u" order by %1"_s.arg(Schema::quote(idColumn)));
    list.setParameter(u"hao"_s, hao);
    list.open(Dataset::Rows::Few);
}

void listResultSetsOf(DataStore &store, const QString &recordNo)
{
    listRowsOf(store.resultSets(), tables::ResultSet::table, tables::ResultSet::caseRecord, tables::ResultSet::key, recordNo);
}

void listItemsOf(DataStore &store, const QString &resultSetId)
{
    listRowsOf(store.resultItems(), tables::ResultItem::table, tables::ResultItem::resultSet, tables::ResultItem::key,
               resultSetId);
}

} // namespace

void listResultSetsOfCurrentCase(DataStore &store)
{
    listResultSetsOf(store, currentKey(store.caseRecords(), tables::CaseRecord::key));
}

void listItemsOfCurrentResultSet(DataStore &store)
{
    listItemsOf(store, currentKey(store.resultSets(), tables::ResultSet::key));
}

bool showResultSetInLists(DataStore &store, const QString &recordNo, qint64 resultSetId)
{
    Dataset &sets = store.resultSets();
    if (sets.isEditing() || store.resultItems().isEditing())
        return false;
    listResultSetsOf(store, recordNo);
    // If no row has the id, the loop stops at the end of the list, and the items are still listed
    // for resultSetId.
    for (sets.first(); !sets.atEnd(); sets.next())
        if (sets.value(tables::ResultSet::key).toLongLong() == resultSetId)
            break;
    listItemsOf(store, QString::number(resultSetId));
    return true;
}

} // namespace cbc
