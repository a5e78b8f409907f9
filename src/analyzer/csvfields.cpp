/*
 * Bytes pass through csvText (UTF-8 check, BOM dropped) and csvRecords (quotes, record line
 * numbers) to csvTable, which checks the header and returns the data rows trimmed. csvField goes
 * the other way and quotes one field for output. Every refusal is a cbc::Error, and most of them
 * name the line.
 */
#include "analyzer/csvfields.h"

#include "common/error.h"

using namespace Qt::StringLiterals;

namespace cbc {

QString csvField(const QString &field)
{
    if (!field.contains(u',') && !field.contains(u'"') && !field.contains(u'\n') && !field.contains(u'\r'))
        return field;
    // A field a"b comes out as "a""b", and a,b as "a,b".
    return u'"' + QString(field).replace(u"\""_s, u"\"\""_s) + u'"';
}

QList<CsvRecord> csvRecords(const QString &text)
{
    QList<CsvRecord> lines;
    CsvRecord current{1, {}};
    QString field;
    bool inQuotes = false;
    bool fieldQuoted = false;
    int lineNumber = 1;
    auto endRecord = [&] {
        current.fields << field;
        // A line of only blanks is dropped, but a line holding just "" is kept as one empty field
        // because it was quoted.
        const bool blank = current.fields.size() == 1 && current.fields.first().trimmed().isEmpty() && !fieldQuoted;
        if (!blank)
            lines << current;
        // lineNumber was already advanced past this line end and past any line ends inside quotes,
        // so the next record gets the line it starts on.
        current = {lineNumber, {}};
        field.clear();
        fieldQuoted = false;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (inQuotes) {
            // Inside quotes a doubled quote stands for one quote character and the scan skips its
            // second half.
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
        // A quote opens a quoted field only when nothing but blanks came before it, and those
        // blanks are dropped. Elsewhere it is plain text: a"b stays a"b, and "a"b gives ab.
        if (c == u'"' && field.trimmed().isEmpty()) {
            field.clear();
            inQuotes = true;
            fieldQuoted = true;
        } else if (c == u',') {
            current.fields << field;
            field.clear();
            fieldQuoted = false;
        } else if (c == u'\r' || c == u'\n') {
            // CR LF counts as one line end; a CR or LF alone also ends the record.
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            ++lineNumber;
            endRecord();
        } else {
            field += c;
        }
    }
    if (inQuotes)
        throw Error(u"第 %1 行：引号没有结束"_s.arg(current.line));
    // This closes a last record that has no line end after it; after a final line end, field and
    // fields are both empty, so no extra record is added.
    if (!field.isEmpty() || !current.fields.isEmpty())
        endRecord();
    return lines;
}

QString csvText(const QByteArray &bytes)
{
    QByteArray content = bytes;
    if (content.startsWith("\xEF\xBB\xBF"))
        content.remove(0, 3);
    const QString text = QString::fromUtf8(content);
    if (text.contains(QChar::ReplacementCharacter))
        throw Error(u"文件不是 UTF-8 编码的文本"_s);
    return text;
}

void refuseCsvLine(int line, const QString &reason)
{
    throw Error(u"第 %1 行：%2"_s.arg(line).arg(reason));
}

QList<CsvRecord> csvTable(const QByteArray &bytes, const QStringList &header)
{
    const QList<CsvRecord> lines = csvRecords(csvText(bytes));
    if (lines.isEmpty())
        throw Error(u"文件是空的，应以标题行 %1 开头"_s.arg(header.join(u',')));
    QStringList firstFields;
    // Only the first header.size() fields are compared, so extra header columns pass, but a header
    // with fewer columns fails.
    for (const QString &field : lines.first().fields.mid(0, header.size()))
        firstFields << field.trimmed();
    if (firstFields != header)
        refuseCsvLine(lines.first().line, u"标题行应为 %1"_s.arg(header.join(u',')));
    QList<CsvRecord> records;
    for (qsizetype k = 1; k < lines.size(); ++k) {
        const CsvRecord &line = lines[k];
        // Extra columns in a data row are ignored; only the first header.size() fields are kept,
        // each trimmed.
        if (line.fields.size() < header.size())
            refuseCsvLine(line.line, u"应有 %1 列，只有 %2 列"_s.arg(header.size()).arg(line.fields.size()));
        QStringList fields;
        for (qsizetype c = 0; c < header.size(); ++c)
            fields << line.fields[c].trimmed();
        records.append({line.line, fields});
    }
    return records;
}

} // namespace cbc
