/*
 * Writes the reference-range table as CSV in the eight-column order of header() and reads it back
 * the same way. Reading collects every record first and keeps each record's file line in
 * lineOfRow. It then runs rangeTableProblem over the whole list, so the 0-based row it reports
 * becomes the line refuseCsvLine names, and a file with any bad row gives nothing back.
 */
#include "analyzer/rangecsv.h"

#include "analyzer/csvfields.h"
#include "analyzer/rangetablecheck.h"
#include "common/error.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace cbc {

namespace {

const QStringList &header()
{
    static const QStringList names{u"code"_s, u"sex"_s,  u"age_from"_s,     u"age_to"_s,
                                   u"low"_s,  u"high"_s, u"critical_low"_s, u"critical_high"_s};
    return names;
}

} // namespace

QByteArray rangesToCsv(const QList<ReferenceRange> &ranges)
{
    QString text = header().join(u',') + u'\n';
    for (const ReferenceRange &range : ranges) {
        // Columns are matched by position, so this order, header() and the f[0]..f[7] in
        // rangesFromCsv must agree.
        const QStringList fields{range.code,  range.sex,  range.ageFrom,     range.ageTo,
                                 range.low,   range.high, range.criticalLow, range.criticalHigh};
        QStringList written;
        for (const QString &field : fields)
            written << csvField(field);
        text += written.join(u',') + u'\n';
    }
    return text.toUtf8();
}

QList<ReferenceRange> rangesFromCsv(const QByteArray &csv)
{
    QList<ReferenceRange> ranges;
    QList<int> lineOfRow;
    for (const CsvRecord &record : csvTable(csv, header())) {
        const QStringList &f = record.fields;
        // csvTable gives at least the header's eight fields, each trimmed.
        ranges.append({f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7]});
        lineOfRow << record.line;
    }
    if (const std::optional<RangeTableProblem> problem = rangeTableProblem(ranges))
        refuseCsvLine(lineOfRow[problem->row], problem->reason);
    return ranges;
}

} // namespace cbc
