#pragma once

#include "common/datafolder.h"
#include "report/reportdata.h"
#include "report/reporttemplate.h"

namespace cbc {

class DataStore;

// The template of a preview: shuju/report.xml, read anew each time. When the file is missing the
// built-in layout is used and `notice` tells the operator which file was missing.
struct LoadedTemplate
{
    ReportTemplate layout;
    QString notice;
};
LoadedTemplate loadReportTemplate(const DataFolder &folder);

// Creates the data folder of the chart pictures when it is missing; throws cbc::Error when it cannot.
void ensureChartPictureFolder(const DataFolder &folder);

// The report's data as the data store's datasets stand: the current case record ("请选择病历" when
// there is none), the settings row, the result items in the order the result grid shows them (none
// when that dataset is closed, as right after a result set was deleted), the chart pictures p1-p3
// read from the data folder, and today as the report date. Results and charts still shown from
// another case record (right after 新建病历) are left out: the report never puts one patient's results
// under another's name. Throws cbc::Error naming a picture that cannot be read.
// The pictures are read once, before the layout, rather than before every object is drawn.
ReportData collectReportData(DataStore &store, const DataFolder &folder); // frxReport1BeforePrint

} // namespace cbc
