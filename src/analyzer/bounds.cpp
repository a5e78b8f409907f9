/*
 * Fills the 40 bound texts either by row position (load) or by each catalogue code's row in the
 * table (loadByCode through findBound). Both overwrite only the positions the rows supply, so a
 * partial table leaves the other positions as the constructor or an earlier load set them.
 */
#include "analyzer/bounds.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace cbc {

ReferenceBounds::ReferenceBounds()
{
    for (int k = 0; k < kCatalogueSize; ++k) {
        m_lower[size_t(k)] = catalogue()[size_t(k)].lowerName;
        m_upper[size_t(k)] = catalogue()[size_t(k)].upperName;
    }
    // The RBC pair started out as two labels of the window and kept their names.
    constexpr size_t rbc = 10;
    // Catalogue index 10 is RBC; these assignments come after the loop so they replace RBC_min and
    // RBC_max.
    m_lower[rbc] = u"Label31"_s;
    m_upper[rbc] = u"Label32"_s;
}

void ReferenceBounds::load(const QList<BoundRow> &rows)
{
    // With 15 rows, positions 0..14 change and 15..19 keep their texts; with 25 rows, rows 20..24
    // are never read.
    const qsizetype count = qMin<qsizetype>(rows.size(), kCatalogueSize);
    for (qsizetype k = 0; k < count; ++k) {
        m_lower[size_t(k)] = rows[k].first;
        m_upper[size_t(k)] = rows[k].second;
    }
}

namespace {

QString codeKey(const QString &code)
{
    // Trimming and case folding make the catalogue's "P-LCR " and a table's "p-lcr" give the same
    // key.
    return code.trimmed().toCaseFolded();
}

} // namespace

std::optional<ParameterBound> findBound(const QList<ParameterBound> &rows, const QString &code)
{
    const QString wanted = codeKey(code);
    const auto row = std::find_if(rows.cbegin(), rows.cend(),
                                  [&](const ParameterBound &bound) { return codeKey(bound.code) == wanted; });
    if (row == rows.cend())
        return std::nullopt;
    return *row;
}

void ReferenceBounds::loadByCode(const QList<ParameterBound> &rows)
{
    // Each of the 20 codes scans all rows, so a row whose code matches no catalogue entry is never
    // used.
    for (int k = 0; k < kCatalogueSize; ++k) {
        const std::optional<ParameterBound> row = findBound(rows, catalogue()[size_t(k)].code);
        if (!row)
            continue;
        m_lower[size_t(k)] = row->lower;
        m_upper[size_t(k)] = row->upper;
    }
}

} // namespace cbc
