#pragma once

#include <QString>

namespace cbc {

class Database;

// After an import: when the sample number just stored is also stored under another case record for
// the same day, the warning for the operator naming both records (the one it was stored under
// first); empty when there is no such record. Throws cbc::Error with the database's text.
QString sampleClashWarning(Database &db, qint64 resultSetId);

} // namespace cbc
