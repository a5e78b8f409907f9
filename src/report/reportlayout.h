#pragma once

#include "report/preparedreport.h"
#include "report/reportdata.h"
#include "report/reporttemplate.h"

class QPaintDevice;

namespace cbc {

// Lays the bands of a template out on pages: the title and its child bands once, a data band per
// result item, the page footer at the foot of every page; a band that no longer fits above the footer
// starts a new page. Texts that widen are measured on `device`, the device the report is drawn on.
// Throws cbc::Error for an expression the data cannot fill.
PreparedReport layoutReport(const ReportTemplate &layout, const ReportData &data, const QPaintDevice &device);

} // namespace cbc
