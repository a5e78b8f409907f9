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
