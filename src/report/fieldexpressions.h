#pragma once

#include "report/reportdata.h"

#include <QString>
#include <QStringList>

namespace cbc {

// Replaces the field expressions of a template text with their values: [dataset."field"] and [DATE]
// (the report date in the system's short date format). `currentItem` is the result item of the data
// band being printed; outside it "shuju" reads the first item. An unknown dataset or field throws
// cbc::Error naming the expression.
QString expandFields(const QString &text, const ReportData &data, const ReportRow *currentItem = nullptr);

// The field expressions of a text whose dataset the report does not have, as written.
QStringList unknownDatasetExpressions(const QString &text);

} // namespace cbc
