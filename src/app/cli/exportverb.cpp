/*
 * Defines the export verb. It reads a span of examination days and a CSV path, asks ResultExport
 * for the case records examined in that span, and hands them to exportResultsCsv. It then reports
 * how many records and lines went to the file. Both day options are parsed and compared before the
 * database is opened.
 */
#include "app/cli/verb.h"
#include "app/cli/verbsupport.h"
#include "common/error.h"
#include "exchange/csvexport.h"
#include "records/database.h"
#include "records/resultexport.h"

#include <QTextStream>

using namespace Qt::StringLiterals;

namespace cbc {

namespace {

void addExportOptions(QCommandLineParser &parser)
{
    parser.addOption({u"from"_s, u"第一天（yyyy-MM-dd，检查日期）"_s, u"D"_s});
    parser.addOption({u"to"_s, u"最后一天（yyyy-MM-dd，含）"_s, u"D"_s});
    parser.addOption({u"csv"_s, u"写入的 CSV 文件（UTF-8，带 BOM）"_s, u"F"_s});
}

QDate dayOption(const QCommandLineParser &parser, const QString &name)
{
    const QString text = parser.value(name).trimmed();
    // Only ISO dates such as 2024-03-05 are accepted. An empty or missing option gives an invalid
    // date, and so an error that names the option.
    const QDate day = QDate::fromString(text, Qt::ISODate);
    if (!day.isValid())
        throw Error(u"请用 --%1 yyyy-MM-dd 指定日期（“%2”不是日期）"_s.arg(name, text));
    return day;
}

// The result sets and items of the case records examined in a span of days, as CSV.
int runExport(const QCommandLineParser &parser, QTextStream &out)
{
    const QDate from = dayOption(parser, u"from"_s);
    const QDate to = dayOption(parser, u"to"_s);
    // Equal days pass this check, giving a one-day span.
    if (to < from)
        throw Error(u"--to 早于 --from"_s);
    const QString file = parser.value(u"csv"_s).trimmed();
    if (file.isEmpty())
        throw Error(u"请用 --csv F 指定要写入的文件"_s);
    Database db(connectionFrom(parser, dataFolderFrom(parser)));
    const QList<qint64> records = ResultExport(db).caseRecordsBetween(from, to);
    const int lines = exportResultsCsv(db, records, file);
    out << u"已导出 %1 份病历的 %2 行结果到 %3\n"_s.arg(records.size()).arg(lines).arg(file);
    return 0;
}

} // namespace

Verb exportVerb()
{
    return {u"export"_s, u"把一段日期内的结果记录和结果项目导出为 CSV"_s, Verb::Needs::Core, addExportOptions, runExport};
}

} // namespace cbc
