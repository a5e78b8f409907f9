/*
 * Builds CSV bytes from rows of strings and writes the case records' results with them. csvField
 * quotes one field, csvLine joins one row, and csvDocument stacks the header over the rows.
 * exportResultsCsv feeds csvDocument the lines from ResultExport and passes the bytes to the
 * durable writer.
 */
#include "exchange/csvexport.h"

#include "common/durablefile.h"
#include "records/resultexport.h"

using namespace Qt::StringLiterals;

namespace cbc {

namespace {

QString csvField(const QString &text)
{
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n') && !text.contains(u'\r'))
        return text;
    QString quoted = text;
    // Inside a quoted field each quote is doubled, so a"b becomes "a""b".
    quoted.replace(u"\""_s, u"\"\""_s);
    return u'"' + quoted + u'"';
}

QString csvLine(const QStringList &fields)
{
    QStringList out;
    out.reserve(fields.size());
    for (const QString &field : fields)
        out << csvField(field);
    return out.join(u',') + u"\r\n"_s;
}

} // namespace

QByteArray csvDocument(const QStringList &header, const QList<QStringList> &lines)
{
    QString text = csvLine(header);
    for (const QStringList &line : lines)
        text += csvLine(line);
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

int exportResultsCsv(Database &db, const QList<qint64> &caseRecordNos, const QString &path)
{
    const QList<QStringList> lines = ResultExport(db).lines(caseRecordNos);
    writeFileDurably(path, csvDocument(ResultExport::header(), lines));
    return int(lines.size());
}

} // namespace cbc
