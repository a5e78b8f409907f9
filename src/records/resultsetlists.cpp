#include "records/resultsetlists.h"

#include "records/datastore.h"

using namespace Qt::StringLiterals;

namespace cbc {

namespace {

QString currentKey(const Dataset &dataset, const QString &field)
{
    return dataset.isOpen() ? dataset.text(field) : QString();
}

void listResultSetsOf(DataStore &store, const QString &recordNo)
{
    Dataset &sets = store.resultSets();
    sets.setStatement(u"select * from shuju where hao=:hao"_s);
    sets.addLine(u" order by id"_s);
    sets.setParameter(u"hao"_s, recordNo);
    sets.open();
}

void listItemsOf(DataStore &store, const QString &resultSetId)
{
    Dataset &items = store.resultItems();
    items.setStatement(u"select * from bl_suju where hao=:hao"_s);
    items.addLine(u" order by \"ID\""_s);
    items.setParameter(u"hao"_s, resultSetId);
    items.open();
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
