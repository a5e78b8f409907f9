#pragma once

#include "report/reporttemplate.h"

#include <QByteArray>
#include <QString>

namespace cbc {

inline constexpr qint64 kLargestTemplateBytes = 1024 * 1024;

// Reads a report template of our own XML form. Throws cbc::Error naming the file, the line and the
// column of the first fault: a dataset or picture the report does not have (named), an entity, or a
// file larger than kLargestTemplateBytes.
ReportTemplate readTemplate(const QByteArray &xml, const QString &fileName);
ReportTemplate readTemplateFile(const QString &path);

// The built-in layout: the same template the data folder is given at first start.
ReportTemplate builtInTemplate();
QByteArray builtInTemplateXml();

} // namespace cbc
