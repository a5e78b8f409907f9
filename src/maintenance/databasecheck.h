#pragma once

#include "common/datafolder.h"

#include <QStringList>

namespace cbc {

// What `cbcdesk check` finds in a data folder: the integrity check, the schema check, result sets
// without their result items, and transmissions left in captures/. Reads only.
struct CheckReport
{
    QStringList lines; // one line per finding, in Chinese, each ending in "正常" when all is well
    bool allWell = true;
};

CheckReport checkDataFolder(const DataFolder &folder);

} // namespace cbc
