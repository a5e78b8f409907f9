#include "analyzer/bounds.h"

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
    m_lower[rbc] = u"Label31"_s;
    m_upper[rbc] = u"Label32"_s;
}

void ReferenceBounds::load(const QList<BoundRow> &rows)
{
    const qsizetype count = qMin<qsizetype>(rows.size(), kCatalogueSize);
    for (qsizetype k = 0; k < count; ++k) {
        m_lower[size_t(k)] = rows[k].first;
        m_upper[size_t(k)] = rows[k].second;
    }
}

} // namespace cbc
