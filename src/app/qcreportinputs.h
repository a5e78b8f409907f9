#pragma once

#include "qc/chart/qcreportpdf.h"

#include <QDate>
#include <QString>

namespace cbc {

class Database;

// The span of a month typed as "yyyy-MM"; throws cbc::Error for any other text.
std::pair<QDate, QDate> monthSpan(const QString &month);

// The Levey-Jennings chart of one parameter of a lot number for a span, judged with the runs before it.
LeveyJenningsChart controlChart(Database &db, const QString &lot, const QString &code, const QDate &from, const QDate &to);

// The quality-control report of a lot number for a span: a page for each parameter a level has a target
// for, and the corrective actions taken in the span. Throws cbc::Error when no lot has that number.
QcReport controlReport(Database &db, const QString &lot, const QDate &from, const QDate &to, const QString &spanText);

} // namespace cbc
