/*
 * Builds flat export rows, one per result item. Each case record's fields are read, then its
 * result sets in key order, then each set's items and its review state, and the patient columns
 * are put in front of every item. caseRecordsBetween supplies the keys in date order, then key
 * order, and lines keeps the order it is given.
 */
#include "records/resultexport.h"

#include "db/schema.h"
#include "db/sqlexec.h"
#include "db/tables.h"
#include "records/caserecords.h"
#include "records/database.h"
#include "records/resultsets.h"
#include "records/review.h"

using namespace Qt::StringLiterals;

namespace cbc {

namespace Case = tables::CaseRecord;
namespace Item = tables::ResultItem;

ResultExport::ResultExport(Database &db)
    : m_db(db)
{
}

QStringList ResultExport::header()
{
    return {u"病历号"_s, u"姓名"_s, u"性别"_s, u"年龄"_s, u"科室"_s, u"医生"_s, u"床号"_s, u"检查日期"_s,
            u"结果记录"_s, u"样本号"_s, u"分析时间"_s, u"审核者"_s, u"项目"_s, u"名称"_s, u"结果"_s,
            u"单位"_s, u"参考范围"_s, u"提示"_s};
}

QList<qint64> ResultExport::caseRecordsBetween(const QDate &from, const QDate &to) const
{
    // Dates are bound as ISO text, and BETWEEN includes both ends; within a day the records are
    // ordered by key.
    QSqlQuery query = execSql(m_db.handle(), u"SELECT %1 FROM %2 WHERE %3 BETWEEN :from AND :to ORDER BY %3, %1"_s.arg(
                                                 Schema::quote(Case::key), Schema::quote(Case::table), Schema::quote(Case::date)),
                              {{u":from"_s, from.toString(Qt::ISODate)}, {u":to"_s, to.toString(Qt::ISODate)}});
    QList<qint64> keys;
    while (nextRow(query))
        keys << query.value(0).toLongLong();
    return keys;
}

QList<QStringList> ResultExport::lines(const QList<qint64> &caseRecordNos) const
{
    const CaseRecordRepository records(m_db);
    const ResultSetRepository sets(m_db);
    const ReviewRepository reviews(m_db);
    QList<QStringList> lines;
    for (const qint64 no : caseRecordNos) {
        const std::optional<StoredRow> record = records.row(no);
        // A key with no stored row adds no lines.
        if (!record)
            continue;
        const auto text = [&record](const QString &column) { return record->value(column).toString().trimmed(); };
        // These are the eight patient columns, matching the first eight header names, and every
        // item line repeats them.
        const QStringList patient{text(Case::caseNumber), text(Case::name), text(Case::sex), text(Case::age),
                                  text(Case::department), text(Case::doctor), text(Case::bed),
                                  record->value(Case::date).toDate().toString(Qt::ISODate)};
        for (const ResultSetSummary &set : sets.ofCaseRecord(no)) {
            const std::optional<ResultSet> stored = sets.resultSet(set.id);
            if (!stored)
                continue;
            // A set with no review state gets an empty reviewer column. A set with no items adds
            // no lines. Name, range and flag are written as stored, while the other texts are
            // trimmed.
            const std::optional<ReviewState> review = reviews.stateOf(set.id);
            for (const ResultItem &item : stored->items)
                lines << patient + QStringList{QString::number(set.id), set.sampleId.trimmed(), set.date.trimmed(),
                                               review ? review->reviewedBy : QString(), item.code.trimmed(), item.name,
                                               item.value.trimmed(), item.unit.trimmed(), item.range, item.flag};
        }
    }
    return lines;
}

} // namespace cbc
