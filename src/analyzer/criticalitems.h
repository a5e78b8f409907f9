#pragma once

#include "analyzer/resultstore.h"

#include <QString>

namespace cbc {

// The critical values of a result set's items as one line, "PLT 15 ↓↓，HGB 50 ↓↓"; empty when none.
QString criticalItemsText(const QList<ResultItem> &items);

} // namespace cbc
