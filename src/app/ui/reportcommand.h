#pragma once

#include <memory>

class QWidget;

namespace cbc {

class ChartColumn;
class DataFolder;
class ReportPreview;
class DataStore;

// The print preview command: the three chart pictures first (p1 PLT, p2 RBC, p3 WBC), then the
// template, then the preview of the current case record and the items of the current result set, read
// by their keys. A notice
// about a missing template is shown before the preview. Throws cbc::Error, and opens nothing, when a
// picture cannot be written or the report cannot be prepared.
std::unique_ptr<ReportPreview> prepareReportPreview(QWidget *parent, ChartColumn &charts, DataStore &store,
                                                    const DataFolder &folder);

// Opens the prepared preview modally, maximized at 100 %.
void showReportPreview(ReportPreview &preview);

} // namespace cbc
