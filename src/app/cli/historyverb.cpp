/*
 * Defines the history verb, which prints the change history of one case record, chosen by the
 * record option, as tab-separated lines under a title line. History is fetched whether or not the
 * record is still stored, so a deleted record that has history is still printed, marked as
 * deleted. Only a number with neither history nor a stored record is an error.
 */
#include "app/cli/verb.h"
#include "app/cli/verbsupport.h"
#include "common/error.h"
#include "records/caserecords.h"
#include "records/changehistory.h"
#include "records/database.h"
#include "records/historytable.h"

#include <QTextStream>

using namespace Qt::StringLiterals;

namespace cbc {

namespace {

void addHistoryOptions(QCommandLineParser &parser)
{
    addRecordOption(parser);
}

// One line a changed field, the columns separated by tabs, oldest first.
int runHistory(const QCommandLineParser &parser, QTextStream &out)
{
    const DataFolder folder = dataFolderFrom(parser);
    Database db(connectionFrom(parser, folder));
    const qint64 no = recordOption(parser);
    const QString recordNo = QString::number(no);
    // A deleted case record still has its history.
    const QList<HistoryEntry> entries = ChangeHistory(db.connectionName()).ofCaseRecord(recordNo);
    const bool stored = CaseRecordRepository(db).exists(no);
    if (entries.isEmpty() && !stored)
        throw Error(u"没有病历 %1，也没有它的修改记录"_s.arg(recordNo));
    out << u"病历 %1 的修改记录%2\n"_s.arg(recordNo, stored ? QString() : u"（病历已删除）"_s);
    // A stored record with no changes prints a note instead of an empty table.
    if (entries.isEmpty()) {
        out << u"没有修改记录\n"_s;
        return 0;
    }
    out << historytext::columnTitles().join(u'\t') << u'\n';
    for (const HistoryEntry &entry : entries)
        out << historytext::lineOf(entry).join(u'\t') << u'\n';
    return 0;
}

} // namespace

Verb historyVerb()
{
    return {u"history"_s, u"列出病历及其结果的修改记录"_s, Verb::Needs::Core, addHistoryOptions, runHistory};
}

} // namespace cbc
