/*
 * Builds one reference-range row per catalogue entry, in catalogue order, by splitting each
 * entry's range text into its lower and upper bound.
 */
#include "app/station/catalogueranges.h"

#include "analyzer/catalogue.h"

namespace cbc {

QList<RangeRow> catalogueRanges()
{
    QList<RangeRow> rows;
    for (const CatalogueEntry &entry : catalogue()) {
        const auto [lower, upper] = splitRangeText(entry.range);
        rows.append({entry.code, lower, upper});
    }
    return rows;
}

} // namespace cbc
