#include "records/review.h"

#include "db/schema.h"
#include "db/sqlexec.h"
#include "db/tables.h"
#include "records/changehistory.h"
#include "records/database.h"
#include "records/outbox.h"
#include "records/users.h"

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

// The review columns of one result set with its key, as the history compares them; empty when gone.
QSqlRecord reviewColumns(const QSqlDatabase &db, qint64 resultSetId)
{
    QSqlQuery query = execSql(db, u"SELECT %1, %2, %3, %4, %5 FROM %6 WHERE %1 = :id"_s.arg(
                                      quoted(Set::key), quoted(Set::caseRecord), quoted(Set::storedBy),
                                      quoted(Set::reviewedBy), quoted(Set::reviewedAt), quoted(Set::table)),
                              {{u":id"_s, resultSetId}});
    return nextRow(query) ? query.record() : QSqlRecord();
}

bool holdsItems(const QSqlDatabase &db, qint64 resultSetId)
{
    QSqlQuery query = execSql(db, u"SELECT COUNT(*) FROM %1 WHERE %2 = :hao"_s.arg(quoted(Item::table), quoted(Item::resultSet)),
                              {{u":hao"_s, QString::number(resultSetId)}});
    return nextRow(query) && query.value(0).toLongLong() > 0;
}

ReviewState stateFrom(const QSqlRecord &row)
{
    return {row.value(Set::caseRecord).toString(), row.value(Set::storedBy).toString(),
            row.value(Set::reviewedBy).toString(), row.value(Set::reviewedAt).toString()};
}

// Whether any field of the item holds another text after the post than before it.
bool differs(const QSqlRecord &before, const QSqlRecord &after)
{
    for (int i = 0; i < after.count(); ++i)
        if (before.value(after.fieldName(i)).toString() != after.value(i).toString())
            return true;
    return false;
}

QString notStoredText(qint64 resultSetId)
{
    return u"结果记录 %1 不存在"_s.arg(resultSetId);
}

} // namespace

ReviewRepository::ReviewRepository(Database &db)
    : m_db(db)
{
}

std::optional<ReviewState> ReviewRepository::stateOf(qint64 resultSetId) const
{
    const QSqlRecord row = reviewColumns(m_db.handle(), resultSetId);
    if (row.isEmpty())
        return std::nullopt;
    return stateFrom(row);
}

ReviewState ReviewRepository::review(qint64 resultSetId, const QString &user, const ChangeHistory &history,
                                     const QDateTime &at)
{
    // The one place the right to review is checked, whoever asks: the window, the command line.
    const std::optional<Role> role = UserRepository(m_db).roleOf(user);
    if (!role)
        throw AccessDenied(u"用户“%1”不存在，不能审核结果"_s.arg(user));
    requireRight(*role, Action::ReviewResults);

    QSqlDatabase db = m_db.handle();
    Transaction transaction(db);
    const QSqlRecord before = reviewColumns(db, resultSetId);
    if (before.isEmpty())
        throw Error(notStoredText(resultSetId));
    if (!holdsItems(db, resultSetId))
        throw Error(u"结果记录 %1 还没有结果项目，不能审核"_s.arg(resultSetId));
    execSql(db, u"UPDATE %1 SET %2 = :by, %3 = :at WHERE %4 = :id"_s.arg(quoted(Set::table), quoted(Set::reviewedBy),
                                                                      quoted(Set::reviewedAt), quoted(Set::key)),
            {{u":by"_s, user}, {u":at"_s, at.toString(u"yyyy-MM-dd HH:mm:ss"_s)}, {u":id"_s, resultSetId}});
    const QSqlRecord after = reviewColumns(db, resultSetId);
    history.recordUpdate(Set::table, Set::key, before, after);
    // The review releases the result set to the hospital's system, in the same transaction. Where
    // results go out when stored, the import and the corrections queued them already; one stored
    // before that setting was made goes out now.
    OutboxRepository outbox(m_db);
    if (!stateFrom(before).reviewed() && (!outbox.releasesWithoutReview() || !outbox.wasReleased(resultSetId)))
        outbox.queueRelease(resultSetId, at);
    transaction.commit();
    return stateFrom(after);
}

bool ReviewRepository::withdraw(qint64 resultSetId, const ChangeHistory &history) const
{
    QSqlDatabase db = m_db.handle();
    // Looked at before the transaction: an inner one left without commit would undo the caller's.
    const QSqlRecord before = reviewColumns(db, resultSetId);
    if (before.isEmpty() || !stateFrom(before).reviewed())
        return false;
    Transaction transaction(db);
    const QVariant none(QMetaType::fromType<QString>());
    execSql(db, u"UPDATE %1 SET %2 = :by, %3 = :at WHERE %4 = :id"_s.arg(quoted(Set::table), quoted(Set::reviewedBy),
                                                                      quoted(Set::reviewedAt), quoted(Set::key)),
            {{u":by"_s, none}, {u":at"_s, none}, {u":id"_s, resultSetId}});
    history.recordUpdate(Set::table, Set::key, before, reviewColumns(db, resultSetId));
    transaction.commit();
    return true;
}

ItemCorrectionLog::ItemCorrectionLog(Database &db, const ChangeHistory &history)
    : m_history(history)
    , m_reviews(db)
    , m_outbox(db)
{
}

void ItemCorrectionLog::recordInsert(const QString &table, const QString &keyField, const QSqlRecord &row) const
{
    m_history.recordInsert(table, keyField, row);
    withdrawReviewOf(row);
}

void ItemCorrectionLog::recordUpdate(const QString &table, const QString &keyField, const QSqlRecord &before,
                                     const QSqlRecord &after) const
{
    m_history.recordUpdate(table, keyField, before, after);
    if (!differs(before, after))
        return;
    withdrawReviewOf(after);
    // An item moved to another result set changes both.
    if (before.value(Item::resultSet).toString() != after.value(Item::resultSet).toString())
        withdrawReviewOf(before);
}

void ItemCorrectionLog::recordDeletion(const QString &table, const QString &keyField, const QSqlRecord &row) const
{
    m_history.recordDeletion(table, keyField, row);
    withdrawReviewOf(row);
}

void ItemCorrectionLog::withdrawReviewOf(const QSqlRecord &item) const
{
    bool isNumber = false;
    const qint64 resultSetId = item.value(Item::resultSet).toString().toLongLong(&isNumber);
    if (!isNumber)
        return;
    m_reviews.withdraw(resultSetId, m_history);
    m_outbox.queueCorrectionIfReleased(resultSetId);
}

} // namespace cbc
