#pragma once

#include "qc/leveyjennings.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace cbc {

// One page a parameter: the chart of the lot number for the span, the levels' figures, the runs that
// broke a rule and the corrective actions of the span.
struct QcReport
{
    QString hospital;
    QString lot;
    QString span;                    // "2026-12"
    QList<LeveyJenningsChart> charts; // one a page
    QStringList correctiveActions;   // "2026-12-03 10:00 李审核：更换试剂后复测在控"
};

// Writes the report as an A4 PDF; throws cbc::Error naming the file when it cannot be written.
void writeQcReportPdf(const QcReport &report, const QString &path);

} // namespace cbc
