/*
 * Reads and records the acknowledgement of a result set's critical values. Whether a set holds
 * them is worked out from its items' flags each time, not from the set's critical column. The
 * told-to, told-at and told-by columns show whether the set was acknowledged and by whom.
 * acknowledge checks the name and the set's state, writes the four columns and logs the before and
 * after rows in the change history, all in one transaction.
 */
#include "records/criticalvalues.h"

#include "analyzer/referenceranges.h"
#include "common/error.h"
#include "db/schema.h"
#include "db/sqlexec.h"
#include "db/tables.h"
#include "records/changehistory.h"
#include "records/database.h"

#include <QSqlRecord>

using namespace Qt::StringLiterals;

namespace cbc {

namespace {

namespace Set = tables::ResultSet;
namespace Item = tables::ResultItem;

QString quoted(const QString &name)
{
    return Schema::quote(name);
}

// The five columns that acknowledge logs as its before and after images; an empty record means no
// result set has that id.
QSqlRecord noticeColumns(const QSqlDatabase &db, qint64 resultSetId)
{
    QSqlQuery query = execSql(db, u"SELECT %1, %2, %3, %4, %5 FROM %6 WHERE %1 = :id"_s.arg(
                                      quoted(Set::key), quoted(Set::critical), quoted(Set::criticalToldTo),
                                      quoted(Set::criticalToldAt), quoted(Set::criticalToldBy), quoted(Set::table)),
                              {{u":id"_s, resultSetId}});
    return nextRow(query) ? query.record() : QSqlRecord();
}

bool holdsCriticalValues(const QSqlDatabase &db, qint64 resultSetId)
{
    QSqlQuery query = execSql(db, u"SELECT %1 FROM %2 WHERE %3 = :hao"_s.arg(quoted(Item::flag), quoted(Item::table),
                                                                            quoted(Item::resultSet)),
                              {{u":hao"_s, QString::number(resultSetId)}});
    // Stops at the first item whose flag isCriticalFlag accepts; a set with no items holds none.
    while (nextRow(query))
        if (isCriticalFlag(query.value(0).toString()))
            return true;
    return false;
}

CriticalNotice noticeFrom(const QSqlDatabase &db, const QSqlRecord &row, qint64 resultSetId)
{
    return {holdsCriticalValues(db, resultSetId), row.value(Set::criticalToldTo).toString(),
            row.value(Set::criticalToldAt).toString(), row.value(Set::criticalToldBy).toString()};
}

} // namespace

QString criticalWaitingText()
{
    return u"未通知"_s;
}

QString criticalToldText()
{
    return u"已通知"_s;
}

CriticalValueRepository::CriticalValueRepository(Database &db)
    : m_db(db)
{
}

std::optional<CriticalNotice> CriticalValueRepository::noticeOf(qint64 resultSetId) const
{
    const QSqlDatabase db = m_db.handle();
    const QSqlRecord row = noticeColumns(db, resultSetId);
    if (row.isEmpty())
        return std::nullopt;
    return noticeFrom(db, row, resultSetId);
}

CriticalNotice CriticalValueRepository::acknowledge(qint64 resultSetId, const QString &toldTo,
                                                    const ChangeHistory &history, const QDateTime &at)
{
    // Example: a name of only spaces trims to empty and is refused before any database work.
    const QString person = toldTo.trimmed();
    if (person.isEmpty())
        throw Error(u"请填写已通知的人"_s);
    QSqlDatabase db = m_db.handle();
    Transaction transaction(db);
    const QSqlRecord before = noticeColumns(db, resultSetId);
    if (before.isEmpty())
        throw Error(u"结果记录 %1 不存在"_s.arg(resultSetId));
    // The checks run in this order: the set exists, it holds critical values, it is not yet
    // acknowledged; each refusal comes before anything is written.
    const CriticalNotice earlier = noticeFrom(db, before, resultSetId);
    if (!earlier.hasCriticalValues)
        throw Error(u"结果记录 %1 没有危急值"_s.arg(resultSetId));
    if (earlier.acknowledged())
        throw Error(u"结果记录 %1 的危急值已通知：%2 %3"_s.arg(resultSetId).arg(earlier.toldTo, earlier.toldAt));
    // The critical column is set to criticalToldText for the result-set list, next to the trimmed
    // name; the teller is the history's user.
    execSql(db, u"UPDATE %1 SET %2 = :told, %3 = :to, %4 = :at, %5 = :by WHERE %6 = :id"_s.arg(
                    quoted(Set::table), quoted(Set::critical), quoted(Set::criticalToldTo), quoted(Set::criticalToldAt),
                    quoted(Set::criticalToldBy), quoted(Set::key)),
            {{u":told"_s, criticalToldText()},
             {u":to"_s, person},
             {u":at"_s, at.toString(u"yyyy-MM-dd HH:mm:ss"_s)},
             {u":by"_s, history.user()},
             {u":id"_s, resultSetId}});
    const QSqlRecord after = noticeColumns(db, resultSetId);
    history.recordUpdate(Set::table, Set::key, before, after);
    transaction.commit();
    // Built from the re-read row, so the caller gets what was stored.
    return noticeFrom(db, after, resultSetId);
}

} // namespace cbc
