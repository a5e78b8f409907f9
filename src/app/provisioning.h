#pragma once

#include "common/datafolder.h"
#include "records/connection.h"

namespace cbc {

// A first start: the data folders, a new database (schema, ranges, settings row) and the default
// files. Refuses, changing nothing, when the database already exists.
void provisionDataFolder(const DataFolder &folder, const ConnectionSpec &spec);

// Writes the default report template to shuju/report.xml unless a template is there already.
void installReportTemplate(const DataFolder &folder);

// True when this start has to create the data: the embedded database file does not exist yet.
bool needsProvisioning(const ConnectionSpec &spec);

} // namespace cbc
