#include "records/resultsetlists.h"

#include "records/datastore.h"
#include "db/schema.h"

using namespace Qt::StringLiterals;

namespace cbc {

namespace {

QString currentKey(const Dataset &dataset, const QString &field)
{
    return dataset.isOpen() ? dataset.text(field) : QString();
}

// The rows of one table that belong to the row named by hao, in the order they were stored.
void listRowsOf(Dataset &list, const QString &table, const QString &idColumn, const QString &hao)
{
    list.setStatement(u"select * from %1 where hao=:hao"_s.arg(table));
    list.addLine(u" order by %1"_s.arg(Schema::quote(idColumn)));
    list.setParameter(u"hao"_s, hao);
    list.open(Dataset::Rows::Few);
}

void listResultSetsOf(DataStore &store, const QString &recordNo)
{
    listRowsOf(store.resultSets(), u"shuju"_s, u"id"_s, recordNo);
}

void listItemsOf(DataStore &store, const QString &resultSetId)
{
    listRowsOf(store.resultItems(), u"bl_suju"_s, u"ID"_s, resultSetId);
}

} // namespace

void listResultSetsOfCurrentCase(DataStore &store)
{
    listResultSetsOf(store, currentKey(store.caseRecords(), u"no"_s));
}

void listItemsOfCurrentResultSet(DataStore &store)
{
    listItemsOf(store, currentKey(store.resultSets(), u"id"_s));
}

bool showResultSetInLists(DataStore &store, const QString &recordNo, qint64 resultSetId)
{
    Dataset &sets = store.resultSets();
    if (sets.isEditing() || store.resultItems().isEditing())
        return false;
    listResultSetsOf(store, recordNo);
    for (sets.first(); !sets.atEnd(); sets.next())
        if (sets.value(u"id"_s).toLongLong() == resultSetId)
            break;
    listItemsOf(store, QString::number(resultSetId));
    return true;
}

} // namespace cbc
