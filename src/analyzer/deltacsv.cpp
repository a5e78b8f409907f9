/*
 * Writes the delta-limit table as CSV and reads it back through csvTable, checking the whole list
 * with deltaTableProblem before returning any of it. lineOfRow stays parallel to the list, so the
 * 0-based row of a problem maps back to the file line the administrator sees.
 */
#include "analyzer/deltacsv.h"

#include "analyzer/csvfields.h"

using namespace Qt::StringLiterals;

namespace cbc {

namespace {

const QStringList &header()
{
    static const QStringList names{u"code"_s, u"max_change"_s, u"days"_s};
    return names;
}

} // namespace

QByteArray deltaLimitsToCsv(const QList<DeltaLimit> &limits)
{
    QString text = header().join(u',') + u'\n';
    for (const DeltaLimit &limit : limits)
        text += QStringList{csvField(limit.code), csvField(limit.maxChange), csvField(limit.days)}.join(u',') + u'\n';
    return text.toUtf8();
}

QList<DeltaLimit> deltaLimitsFromCsv(const QByteArray &csv)
{
    QList<DeltaLimit> limits;
    QList<int> lineOfRow;
    for (const CsvRecord &record : csvTable(csv, header())) {
        // csvTable gives each record at least the header's three trimmed fields, so indexes 0 to 2
        // exist.
        limits.append({record.fields[0], record.fields[1], record.fields[2]});
        lineOfRow << record.line;
    }
    if (const std::optional<DeltaTableProblem> problem = deltaTableProblem(limits))
        refuseCsvLine(lineOfRow[problem->row], problem->reason);
    return limits;
}

} // namespace cbc
