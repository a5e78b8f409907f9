#include "report/reportsource.h"

#include "report/reportlayout.h"

namespace cbc {

ReportSource::ReportSource(ReportTemplate layout, ReportData data)
    : m_layout(std::move(layout))
    , m_data(std::move(data))
{
}

ReportSource::ReportSource(PreparedReport prepared)
    : m_prepared(std::move(prepared))
{
}

PreparedReport ReportSource::prepare(const QPaintDevice &device) const
{
    return m_prepared ? *m_prepared : layoutReport(m_layout, m_data, device);
}

QSizeF ReportSource::pageSize() const
{
    return m_prepared ? m_prepared->pageSize : m_layout.pageSize;
}

} // namespace cbc
