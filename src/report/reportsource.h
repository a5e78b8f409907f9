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
    ReportSource(ReportTemplate layout, ReportData data);
    explicit ReportSource(PreparedReport prepared);

    PreparedReport prepare(const QPaintDevice &device) const;
    QSizeF pageSize() const;

private:
    ReportTemplate m_layout;
    ReportData m_data;
    std::optional<PreparedReport> m_prepared;
};

} // namespace cbc
