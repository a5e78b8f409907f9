#pragma once

#include "report/preparedreport.h"
#include "report/reportdata.h"
#include "report/reporttemplate.h"

#include <optional>

class QPaintDevice;

namespace cbc {

// What a preview or an export draws: a template with its data, laid out anew for each device so
// texts are measured on that device, or a report prepared earlier and loaded from its file.
class ReportSource
{
public:
    // The report of one case record is one page: a template that lays it out on more is refused
    // rather than printing a second sheet that may be lost or mixed with another patient's.
    enum class Pages { Any, One };

    ReportSource(ReportTemplate layout, ReportData data, Pages pages = Pages::Any);
    explicit ReportSource(PreparedReport prepared);

    // Throws cbc::Error for a layout error, or for more than one page where one is the limit.
    PreparedReport prepare(const QPaintDevice &device) const;
    QSizeF pageSize() const;

private:
    ReportTemplate m_layout;
    ReportData m_data;
    std::optional<PreparedReport> m_prepared;
    Pages m_pages = Pages::Any;
};

} // namespace cbc
