#pragma once

#include <QString>

namespace cbc {

class DataStore;

// What the import takes from the settings row: the serial port and the analyzer's marker prefix.
struct LinkSettings
{
    QString port;         // coma1
    QString markerPrefix; // markerprefix; the analyzer's default when the row holds none
};

// Reads the settings row as it is stored now, whatever the settings dataset holds unsaved.
// Throws cbc::Error with the database's text.
LinkSettings readLinkSettings(DataStore &store);

} // namespace cbc
