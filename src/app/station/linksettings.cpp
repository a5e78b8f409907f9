/*
 * Reads the serial port and the marker prefix straight from the stored settings row. An empty
 * prefix falls back to the analyzer's default, while an empty port is returned as it is.
 */
#include "app/station/linksettings.h"

#include "common/markerprefix.h"
#include "db/tables.h"
#include "records/caserecords.h"
#include "records/datastore.h"

namespace cbc {

LinkSettings readLinkSettings(DataStore &store)
{
    const StoredRow row = readSettingsRow(store.db());
    LinkSettings settings{row.value(tables::Settings::serialPort).toString(),
                          row.value(tables::Settings::markerPrefix).toString()};
    // An empty prefix is replaced by kDefaultMarkerPrefix. The port gets no such default.
    if (settings.markerPrefix.isEmpty())
        settings.markerPrefix = QString::fromLatin1(kDefaultMarkerPrefix);
    return settings;
}

} // namespace cbc
