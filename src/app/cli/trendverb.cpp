/*
 * Prints one parameter's results for a patient found by case number: a tab-separated header, then
 * one row for each point PatientHistory::trend returns.
 */
#include "analyzer/catalogue.h"
#include "app/cli/verb.h"
#include "app/cli/verbsupport.h"
#include "common/error.h"
#include "records/database.h"
#include "records/patienthistory.h"

#include <QTextStream>

using namespace Qt::StringLiterals;

namespace cbc {

namespace {

void addTrendOptions(QCommandLineParser &parser)
{
    parser.addOption({u"blh"_s, u"病人的病历号"_s, u"NO"_s});
    parser.addOption({u"code"_s, u"项目代码，如 HGB"_s, u"C"_s});
}

// One line a result set of the patient, oldest first: measuring time, value, flag, range and the
// result set's key, separated by tabs.
int runTrend(const QCommandLineParser &parser, QTextStream &out)
{
    // Blank or all-space text is refused, but the untrimmed text is what gets looked up.
    const QString caseNumber = parser.value(u"blh"_s);
    if (caseNumber.trimmed().isEmpty())
        throw Error(u"请用 --blh 指定病历号"_s);
    // Text that matches no catalogue code gives an empty result, and the code that is returned
    // heads the value column.
    const std::optional<QString> code = catalogueCodeOf(parser.value(u"code"_s));
    if (!code)
        throw Error(u"请用 --code 指定 20 个项目之一的代码，如 HGB"_s);
    const DataFolder folder = dataFolderFrom(parser);
    Database db(connectionFrom(parser, folder));
    PatientHistory history(db);
    if (!history.caseNumberExists(caseNumber))
        throw Error(u"没有病历号为 %1 的病历"_s.arg(caseNumber));
    out << u"时间\t%1\t↑↓\t参考范围\t结果记录\n"_s.arg(*code);
    // measuredAt and value are trimmed, while flag and range print as stored.
    for (const TrendPoint &point : history.trend({caseNumber, {}}, *code))
        out << QStringList{point.measuredAt.trimmed(), point.value.trimmed(), point.flag, point.range,
                           QString::number(point.resultSetId)}
                   .join(u'\t')
            << u'\n';
    return 0;
}

} // namespace

Verb trendVerb()
{
    return {u"trend"_s, u"列出一个病人（按病历号）某一项目历次的结果"_s, Verb::Needs::Core, addTrendOptions, runTrend};
}

} // namespace cbc
