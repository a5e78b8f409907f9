#include "records/resultsetlists.h"

#include "records/datastore.h"

using namespace Qt::StringLiterals;

namespace cbc {

bool showResultSetInLists(DataStore &store, const QString &recordNo, qint64 resultSetId)
{
    Dataset &sets = store.resultSets();
    Dataset &items = store.resultItems();
    if (sets.isEditing() || items.isEditing())
        return false;
    sets.setStatement(u"select * from shuju where hao = :hao"_s);
    sets.setParameter(u"hao"_s, recordNo);
    sets.open();
    for (sets.first(); !sets.atEnd(); sets.next())
        if (sets.value(u"id"_s).toLongLong() == resultSetId)
            break;
    items.setStatement(u"select * from bl_suju where hao = :hao"_s);
    items.addLine(u" order by \"ID\""_s);
    items.setParameter(u"hao"_s, QString::number(resultSetId));
    items.open();
    return true;
}

} // namespace cbc

namespace cbc {

namespace {

QString currentKey(const Dataset &dataset, const QString &field)
{
    return dataset.isOpen() ? dataset.text(field) : QString();
}

} // namespace

void listResultSetsOfCurrentCase(DataStore &store)
{
    Dataset &sets = store.resultSets();
    sets.setStatement(u"select * from shuju where hao=:hao"_s);
    sets.setParameter(u"hao"_s, currentKey(store.caseRecords(), u"no"_s));
    sets.open();
}

void listItemsOfCurrentResultSet(DataStore &store, ItemOrder order)
{
    Dataset &items = store.resultItems();
    items.setStatement(u"select * from bl_suju where hao=:hao"_s);
    if (order == ItemOrder::Stored)
        items.addLine(u" order by \"ID\""_s);
    items.setParameter(u"hao"_s, currentKey(store.resultSets(), u"id"_s));
    items.open();
}

} // namespace cbc
