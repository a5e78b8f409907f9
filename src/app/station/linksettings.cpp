#include "app/station/linksettings.h"

#include "common/markerprefix.h"
#include "records/datastore.h"
#include "db/schema.h"
#include "db/sqlexec.h"

using namespace Qt::StringLiterals;

namespace cbc {

LinkSettings readLinkSettings(DataStore &store)
{
    QSqlQuery query = execSql(store.database(), u"SELECT coma1, markerprefix FROM reportname ORDER BY %1"_s.arg(
                                                    Schema::quote(u"ID"_s)));
    LinkSettings settings;
    if (nextRow(query)) {
        settings.port = query.value(0).toString();
        settings.markerPrefix = query.value(1).toString();
    }
    if (settings.markerPrefix.isEmpty())
        settings.markerPrefix = QString::fromLatin1(kDefaultMarkerPrefix);
    return settings;
}

} // namespace cbc
