#include "app/station/linksettings.h"

#include "common/markerprefix.h"
#include "records/datastore.h"
#include "records/settingsrow.h"

namespace cbc {

LinkSettings readLinkSettings(DataStore &store)
{
    LinkSettings settings;
    if (const std::optional<SettingsRow> stored = SettingsRepository(store.db()).read()) {
        settings.port = stored->serialPort;
        settings.markerPrefix = stored->markerPrefix;
    }
    if (settings.markerPrefix.isEmpty())
        settings.markerPrefix = QString::fromLatin1(kDefaultMarkerPrefix);
    return settings;
}

} // namespace cbc
