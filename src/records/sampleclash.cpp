/*
 * Builds the warning shown after an import when the sample number just stored also appears under
 * other case records that day. It asks the result-set repository for the clashes, then names each
 * clashing record once alongside the record just stored.
 */
#include "records/sampleclash.h"

#include "records/caserecords.h"
#include "records/resultsets.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace cbc {

namespace {

// "张三（病历 12）": the name as the operator knows the record, and its key.
QString recordText(const CaseRecordRepository &records, const QString &recordNo)
{
    const std::optional<CaseRecordSummary> summary = records.summary(recordNo.toLongLong());
    const QString name = summary ? summary->name.trimmed() : QString();
    // A record that is gone or has a blank name shows as 无姓名 with its key.
    return u"%1（病历 %2）"_s.arg(name.isEmpty() ? u"无姓名"_s : name, recordNo);
}

} // namespace

QString sampleClashWarning(Database &db, qint64 resultSetId)
{
    const ResultSetRepository resultSets(db);
    const QList<ResultSetSummary> clashes = resultSets.sameSampleElsewhere(resultSetId);
    if (clashes.isEmpty())
        return {};
    // Read only once clashes are found, so the usual case costs one query; a result set gone by
    // now yields no warning.
    const std::optional<ResultSet> stored = resultSets.resultSet(resultSetId);
    if (!stored)
        return {};
    const CaseRecordRepository records(db);
    QStringList others;
    for (const ResultSetSummary &clash : clashes)
        if (!others.contains(recordText(records, clash.recordNo)))
            others << recordText(records, clash.recordNo);
    return u"样本号 %1 同一天已存在于 %2，这次又存入 %3。可能放错了病人，请核对。"_s.arg(
        stored->sampleId.trimmed(), others.join(u"、"_s), recordText(records, stored->recordNo));
}

} // namespace cbc
