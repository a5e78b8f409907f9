#include "analyzer/rangecsv.h"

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

QString quoted(const QString &field)
{
    if (!field.contains(u',') && !field.contains(u'"') && !field.contains(u'\n') && !field.contains(u'\r'))
        return field;
    return u'"' + QString(field).replace(u"\""_s, u"\"\""_s) + u'"';
}

struct CsvLine
{
    int number = 0; // 1-based line of the file where the record starts
    QStringList fields;
};

// Splits the text into records of fields; a quoted field may hold commas, quotes and line breaks.
QList<CsvLine> csvLines(const QString &text)
{
    QList<CsvLine> lines;
    CsvLine current{1, {}};
    QString field;
    bool inQuotes = false;
    bool fieldQuoted = false;
    int lineNumber = 1;
    auto endRecord = [&] {
        current.fields << field;
        const bool blank = current.fields.size() == 1 && current.fields.first().trimmed().isEmpty() && !fieldQuoted;
        if (!blank)
            lines << current;
        current = {lineNumber, {}};
        field.clear();
        fieldQuoted = false;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (inQuotes) {
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                inQuotes = false;
            } else {
                if (c == u'\n')
                    ++lineNumber;
                field += c;
            }
            continue;
        }
        if (c == u'"' && field.trimmed().isEmpty()) {
            field.clear();
            inQuotes = true;
            fieldQuoted = true;
        } else if (c == u',') {
            current.fields << field;
            field.clear();
            fieldQuoted = false;
        } else if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            ++lineNumber;
            endRecord();
        } else {
            field += c;
        }
    }
    if (inQuotes)
        throw Error(u"第 %1 行：引号没有结束"_s.arg(current.number));
    if (!field.isEmpty() || !current.fields.isEmpty())
        endRecord();
    return lines;
}

void refuse(int line, const QString &reason)
{
    throw Error(u"第 %1 行：%2"_s.arg(line).arg(reason));
}

} // namespace

QByteArray rangesToCsv(const QList<ReferenceRange> &ranges)
{
    QString text = header().join(u',') + u'\n';
    for (const ReferenceRange &range : ranges) {
        const QStringList fields{range.code,  range.sex,  range.ageFrom,     range.ageTo,
                                 range.low,   range.high, range.criticalLow, range.criticalHigh};
        QStringList written;
        for (const QString &field : fields)
            written << quoted(field);
        text += written.join(u',') + u'\n';
    }
    return text.toUtf8();
}

QList<ReferenceRange> rangesFromCsv(const QByteArray &csv)
{
    QByteArray bytes = csv;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    const QString text = QString::fromUtf8(bytes);
    if (text.contains(QChar::ReplacementCharacter))
        throw Error(u"文件不是 UTF-8 编码的文本"_s);
    const QList<CsvLine> lines = csvLines(text);
    if (lines.isEmpty())
        throw Error(u"文件是空的，应以标题行 %1 开头"_s.arg(header().join(u',')));
    QStringList firstFields;
    for (const QString &field : lines.first().fields.mid(0, header().size()))
        firstFields << field.trimmed();
    if (firstFields != header())
        refuse(lines.first().number, u"标题行应为 %1"_s.arg(header().join(u',')));

    QList<ReferenceRange> ranges;
    QList<int> lineOfRow;
    for (qsizetype k = 1; k < lines.size(); ++k) {
        const CsvLine &line = lines[k];
        if (line.fields.size() < header().size())
            refuse(line.number, u"应有 %1 列，只有 %2 列"_s.arg(header().size()).arg(line.fields.size()));
        QStringList f;
        for (qsizetype c = 0; c < header().size(); ++c)
            f << line.fields[c].trimmed();
        ranges.append({f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7]});
        lineOfRow << line.number;
    }
    if (const std::optional<RangeTableProblem> problem = rangeTableProblem(ranges))
        refuse(lineOfRow[problem->row], problem->reason);
    return ranges;
}

} // namespace cbc
