#pragma once

#include "common/datafolder.h"
#include "db/connection.h"

namespace cbc {

// A first start: the data folders, a new database (schema, ranges, settings row) and the default
// files. Refuses, changing nothing, when the SQLite file already exists; a workstation joining a
// server whose database is set up gets its folders and files only.
void provisionDataFolder(const DataFolder &folder, const ConnectionSpec &spec);

// Writes the default report template to shuju/report.xml unless a template is there already.
void installReportTemplate(const DataFolder &folder);

// True when this start has to create the data: the embedded database file does not exist yet, or,
// on a server, the data folder or the server database's tables are missing.
bool needsProvisioning(const DataFolder &folder, const ConnectionSpec &spec);

} // namespace cbc
