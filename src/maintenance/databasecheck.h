#pragma once

#include "common/datafolder.h"

#include <QStringList>

namespace cbc {

// What `cbcdesk check` finds in a data folder: the integrity check, the schema check, result sets
// without their result items, schema objects the program does not make, transmissions left in
// captures/ and part files that killed backups left in backup/. Reads only.
struct CheckReport
{
    QStringList lines; // one line per finding, in Chinese, each ending in "正常" when all is well
    bool allWell = true;
};

CheckReport checkDataFolder(const DataFolder &folder);

} // namespace cbc
