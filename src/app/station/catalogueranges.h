#pragma once

#include "db/schema.h"

namespace cbc {

// The 20 reference-range rows a new database starts with: the catalogue's codes and range texts, in
// catalogue order.
QList<RangeRow> catalogueRanges();

} // namespace cbc
