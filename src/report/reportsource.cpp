/*
 * Gives a preview or export the pages for one device: a source made from a prepared report returns
 * a copy of it, while one made from a template and data is laid out on that device by
 * layoutReport. pageSize makes the same choice.
 */
#include "report/reportsource.h"

#include "report/reportlayout.h"

#include "common/error.h"

using namespace Qt::StringLiterals;

namespace cbc {

ReportSource::ReportSource(ReportTemplate layout, ReportData data, Pages pages)
    : m_layout(std::move(layout))
    , m_data(std::move(data))
    , m_pages(pages)
{
}

ReportSource::ReportSource(PreparedReport prepared)
    : m_prepared(std::move(prepared))
{
}

PreparedReport ReportSource::prepare(const QPaintDevice &device) const
{
    if (m_prepared)
        return *m_prepared;
    PreparedReport report = layoutReport(m_layout, m_data, device);
    // The one-page limit is checked only after a full layout, since the page count is known only
    // then.
    if (m_pages == Pages::One && report.pages.size() > 1)
        throw Error(u"报表模板为这份报告排出了 %1 页；一份报告只能有一页，请修改报表模板"_s.arg(report.pages.size()));
    return report;
}

QSizeF ReportSource::pageSize() const
{
    return m_prepared ? m_prepared->pageSize : m_layout.pageSize;
}

} // namespace cbc
