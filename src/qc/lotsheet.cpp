/*
 * Parses a CSV lot sheet into ControlLots, one for each lot and level pair, each holding one
 * target per row. Every row is checked, and the first bad one throws an error naming its line.
 * Rows of the same lot and level must agree on sample number and expiry. A sample number may
 * belong to only one lot and level.
 */
#include "qc/lotsheet.h"

#include "analyzer/catalogue.h"
#include "common/error.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <cmath>

using namespace Qt::StringLiterals;

namespace cbc {

namespace {

// Column positions follow the order of kLotSheetHeader.
enum Column { Lot, Level, SampleNo, Expiry, Code, Mean, Sd, ColumnCount };

[[noreturn]] void refuse(int line, const QString &reason)
{
    throw Error(u"质控品文件第 %1 行：%2"_s.arg(line).arg(reason));
}

// The fields of one CSV line; a field in double quotes may hold commas and doubled quotes.
QStringList fieldsOf(const QString &line, int lineNo)
{
    QStringList fields;
    QString field;
    bool quoted = false;
    // Outside quotes, a quote opens quoting and a comma ends the field; inside quotes, a doubled
    // quote yields one quote. For example, a,"b,""c""" gives a and b,"c".
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted) {
            if (c == u'"' && i + 1 < line.size() && line[i + 1] == u'"') {
                field += c;
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            fields << field.trimmed();
            field.clear();
        } else {
            field += c;
        }
    }
    if (quoted)
        refuse(lineNo, u"引号没有结束"_s);
    // The last field is pushed at the end of the line, so a line without commas yields one field.
    fields << field.trimmed();
    return fields;
}

// The catalogue's code for a typed one (the stored codes may carry trailing spaces).
QString catalogueCode(const QString &typed)
{
    for (const CatalogueEntry &entry : catalogue())
        if (entry.code.trimmed().compare(typed, Qt::CaseInsensitive) == 0)
            return entry.code;
    return {};
}

double numberIn(const QString &text, const QString &what, int line)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    // Also refuses values that parse but are infinite or NaN.
    if (!ok || !std::isfinite(value))
        refuse(line, u"%1“%2”不是数字"_s.arg(what, text));
    return value;
}

} // namespace

QList<ControlLot> readLotSheet(const QByteArray &bytes)
{
    QString text = QString::fromUtf8(bytes);
    // A leading UTF-8 byte order mark is dropped so the header still matches.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    // Splitting on "\n" leaves a "\r" on CRLF lines. The header and every field are trimmed, so
    // that "\r" does no harm.
    const QStringList lines = text.split(u'\n');
    if (lines.isEmpty() || lines.first().trimmed() != QLatin1StringView(kLotSheetHeader))
        refuse(1, u"第一行应为“%1”"_s.arg(QLatin1StringView(kLotSheetHeader)));

    QList<ControlLot> lots;
    QHash<QString, qsizetype> lotIndex; // lot and level -> position in lots
    QHash<QString, QString> lotOfSampleNo;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const int line = int(i + 1);
        if (lines[i].trimmed().isEmpty())
            continue;
        const QStringList f = fieldsOf(lines[i], line);
        if (f.size() != ColumnCount)
            refuse(line, u"应有 %1 列，实有 %2 列"_s.arg(int(ColumnCount)).arg(f.size()));
        for (int c : {Lot, Level, SampleNo, Expiry, Code})
            if (f[c].isEmpty())
                refuse(line, u"第 %1 列为空"_s.arg(c + 1));
        const QDate expiry = QDate::fromString(f[Expiry], u"yyyy-MM-dd"_s);
        if (!expiry.isValid())
            refuse(line, u"有效期“%1”不是 YYYY-MM-DD 格式的日期"_s.arg(f[Expiry]));
        const QString code = catalogueCode(f[Code]);
        if (code.isEmpty())
            refuse(line, u"参数“%1”不是本仪器的检测项目"_s.arg(f[Code]));
        const double mean = numberIn(f[Mean], u"均值"_s, line);
        const double sd = numberIn(f[Sd], u"标准差"_s, line);
        if (sd <= 0)
            refuse(line, u"标准差必须大于 0"_s);

        // Joins lot and level with the unit separator, so "A"+"BC" and "AB"+"C" stay distinct
        // keys.
        const QString key = f[Lot] + u'\x1f' + f[Level];
        // A sample number may repeat only within the same lot and level.
        if (const auto other = lotOfSampleNo.constFind(f[SampleNo]); other != lotOfSampleNo.cend() && *other != key)
            refuse(line, u"样本号 %1 已用于另一批号或水平"_s.arg(f[SampleNo]));
        lotOfSampleNo.insert(f[SampleNo], key);
        auto found = lotIndex.constFind(key);
        if (found == lotIndex.cend()) {
            ControlLot lot;
            lot.name = f[Lot];
            lot.lot = f[Lot];
            lot.level = f[Level];
            lot.sampleNo = f[SampleNo];
            lot.expiry = expiry;
            // The index is stored before append, so it equals the new lot's position.
            found = lotIndex.insert(key, lots.size());
            lots.append(lot);
        }
        ControlLot &lot = lots[*found];
        // Checks new lots too, which always match the row that created them.
        if (lot.sampleNo != f[SampleNo] || lot.expiry != expiry)
            refuse(line, u"批号 %1 水平 %2 的样本号或有效期与前面的行不同"_s.arg(lot.lot, lot.level));
        // targetOf compares trimmed codes, so a parameter repeated within one lot and level is
        // refused.
        if (lot.targetOf(code))
            refuse(line, u"批号 %1 水平 %2 的参数 %3 重复"_s.arg(lot.lot, lot.level, code.trimmed()));
        lot.targets.append({code, mean, sd});
    }
    if (lots.isEmpty())
        refuse(2, u"文件中没有质控品"_s);
    return lots;
}

} // namespace cbc
