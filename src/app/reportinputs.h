#pragma once

#include "common/datafolder.h"
#include "report/reportdata.h"
#include "report/reporttemplate.h"

#include <optional>

namespace cbc {

class DataStore;
class Database;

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

// Why a case record's report is not printed: it has no result set of its own to show.
inline constexpr char16_t kNoResultsText[] = u"该病历没有检验结果";

// What a report prints, by key.
struct ReportKeys
{
    qint64 recordNo = 0;                // the case record (x.no)
    std::optional<qint64> resultSetId;  // the result set whose items are printed; none: no items
    // False while the window's result items list is closed (right after a result set was deleted):
    // the result set still decides whether the charts belong to this record, but no items are printed.
    bool withItems = true;
};

// The report's data read by key: the case record with every column ("请选择病历" when there is none),
// the settings row, the result set's sample number and measuring time, its items in stored order (a
// corrected value marked " *", explained by the note "*已修改") with who stored and who reviewed it,
// the chart pictures p1-p3 read from the data folder, and today as the report date. A report needs a
// result set of the record itself: none, or one of another case record, throws "该病历没有检验结果",
// so the report never puts one patient's results under another's name nor prints an empty form;
// with the items list closed (right after a result set was deleted) "请选择结果记录". Throws
// cbc::Error naming a picture that cannot be read.
// The pictures are read once, before the layout, rather than before every object is drawn.
ReportData collectReportData(Database &db, const ReportKeys &keys, const DataFolder &folder); // frxReport1BeforePrint

// The keys of what the window shows: the current case record, the current result set of its list
// (none when the list is closed or empty), and whether the result items are listed.
ReportKeys shownReportKeys(DataStore &store);

} // namespace cbc
