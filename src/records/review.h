#pragma once

#include "db/rowchanges.h"
#include "records/outbox.h"
#include "records/roles.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace cbc {

class ChangeHistory;
class Database;

// Who stored a result set and who released it. A result set is stored unreviewed.
struct ReviewState
{
    QString recordNo;   // the case record it belongs to
    QString storedBy;   // the user signed in when the import stored it; empty for older result sets
    QString reviewedBy; // empty while not reviewed
    QString reviewedAt; // "yyyy-MM-dd HH:mm:ss", local time; empty while not reviewed

    bool reviewed() const { return !reviewedBy.isEmpty(); }
};

// The review of result sets before their report is released. Every call throws cbc::Error with the
// database's text; each write is one transaction (joining the caller's) with its change history.
class ReviewRepository
{
public:
    explicit ReviewRepository(Database &db);

    // Nothing when the result set is gone.
    std::optional<ReviewState> stateOf(qint64 resultSetId) const;

    // 审核: records user as the reviewer, now. Refused with AccessDenied when the user's role may not
    // review (a name no user holds has no role), and with cbc::Error when the result set is gone or
    // holds no items yet.
    ReviewState review(qint64 resultSetId, const QString &user, const ChangeHistory &history,
                       const QDateTime &at = QDateTime::currentDateTime());

    // Takes the review back after an item of the result set changed; returns whether there was one.
    bool withdraw(qint64 resultSetId, const ChangeHistory &history) const;

private:
    Database &m_db;
};

// The change log of the result items: writes the history as `history` does and, in the same
// transaction, withdraws the review of the result set whose item was corrected (and, where results go
// out without review, queues the correction of a released one).
class ItemCorrectionLog : public RowChangeLog
{
public:
    ItemCorrectionLog(Database &db, const ChangeHistory &history);

    void recordInsert(const QString &table, const QString &keyField, const QSqlRecord &row) const override;
    void recordUpdate(const QString &table, const QString &keyField, const QSqlRecord &before,
                      const QSqlRecord &after) const override;
    void recordDeletion(const QString &table, const QString &keyField, const QSqlRecord &row) const override;

private:
    void withdrawReviewOf(const QSqlRecord &item) const;

    const ChangeHistory &m_history;
    ReviewRepository m_reviews;
    mutable OutboxRepository m_outbox; // the log's calls are const, the queue is written
};

} // namespace cbc
