/*
 * Implements the import's storage through the data store's connection. A result set is first
 * inserted as a row in shuju holding only the record number and the RBC, PLT and WBC texts.
 * completeResultSet later fills in its sample number and date and inserts its items into bl_suju,
 * whose hao column holds the set's id as text. Until then the row counts as unfinished, and
 * removeIfUnfinished deletes it only when it still matches and has no items. Every write runs in a
 * Transaction, and most also run under a 200 ms lock wait.
 */
#include "app/station/sqlresultstore.h"

#include "common/error.h"
#include "records/datastore.h"
#include "db/schema.h"
#include "db/lockwait.h"
#include "db/sqlexec.h"

using namespace Qt::StringLiterals;

namespace cbc {

namespace {

// How long a statement of the import waits for another connection's lock: the import tries again at a
// later tick, so the window never freezes for long.
constexpr int kLockWaitMs = 200;

// Schema::quote applied to a table or column name before it is put into a statement.
QString q(const QString &identifier)
{
    return Schema::quote(identifier);
}

// A text that is null in the database when it holds nothing (a flag that was not set).
QVariant nullableText(const QString &text)
{
    // An empty text becomes a null QVariant of string type, so a flag that was not set is stored
    // as NULL rather than ''.
    return text.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(text);
}

// A text that is stored as text even when empty: a missing value is an empty value, not an unknown one.
QVariant text(const QString &value)
{
    // A null QString is turned into "" so the column holds an empty text. For example QString() is
    // stored as '' and "12.3" is stored as is.
    return value.isNull() ? QVariant(QString(u""_s)) : QVariant(value);
}

} // namespace

SqlResultStore::SqlResultStore(DataStore &dataStore)
    : m_dataStore(dataStore)
{
}

// Opens the ranges dataset when it is closed and reads every row from first to last. Each row
// gives its vv and max texts as one bound row.
QList<BoundRow> SqlResultStore::boundRows()
{
    Dataset &ranges = m_dataStore.ranges();
    if (!ranges.isOpen())
        ranges.open();
    QList<BoundRow> rows;
    for (ranges.first(); !ranges.atEnd(); ranges.next())
        rows.append({ranges.text(u"vv"_s), ranges.text(u"max"_s)});
    return rows;
}

// Runs the statement without a transaction of its own, so inside insertResultSetNoting it joins
// that transaction. RETURNING hands back the new id as a 64-bit integer.
qint64 SqlResultStore::insertResultSet(const QString &recordNo, const QString &rbc, const QString &plt,
                                          const QString &wbc)
{
    return execSqlReturning(m_dataStore.database(),
                            u"INSERT INTO %1 (%2, %3, %4, %5) VALUES (:hao, :rbc, :plt, :wbc) RETURNING %6"_s.arg(
                                q(u"shuju"_s), q(u"hao"_s), q(u"RBC"_s), q(u"PLT"_s), q(u"WBC"_s), q(u"id"_s)),
                            {{u":hao"_s, text(recordNo)}, {u":rbc"_s, text(rbc)}, {u":plt"_s, text(plt)}, {u":wbc"_s, text(wbc)}})
        .toLongLong();
}

qint64 SqlResultStore::insertResultSetNoting(const QString &recordNo, const QString &rbc, const QString &plt,
                                             const QString &wbc, const std::function<void(qint64)> &beforeCommit)
{
    // The lock wait and the transaction both cover the insert and the callback.
    const ShortLockWait wait(m_dataStore.database(), kLockWaitMs);
    Transaction transaction(m_dataStore.database());
    const qint64 id = insertResultSet(recordNo, rbc, plt, wbc);
    // The callback gets the new id before the commit, so whatever it records exists before another
    // connection can see the row.
    beforeCommit(id);
    transaction.commit();
    return id;
}

// Runs under no ShortLockWait of its own. Returns Missing when the row is gone or isOurs rejects
// its RBC, PLT and WBC texts. Returns Stored when items already refer to it. Only otherwise does
// it delete the row and commit.
ResultStore::Leftover SqlResultStore::removeIfUnfinished(qint64 resultSetId, const RowTest &isOurs)
{
    QSqlDatabase db = m_dataStore.database();
    Transaction transaction(db);
    QSqlQuery row = execSql(db, u"SELECT %1, %2, %3 FROM %4 WHERE %5 = :id"_s.arg(q(u"RBC"_s), q(u"PLT"_s), q(u"WBC"_s),
                                                                                  q(u"shuju"_s), q(u"id"_s)),
                            {{u":id"_s, resultSetId}});
    // The row must exist and its three values must pass isOurs. Otherwise the id may name a set
    // that now belongs to someone else.
    const bool ours = row.next() && isOurs(row.value(0).toString(), row.value(1).toString(), row.value(2).toString());
    // Finishing the select releases it before the next statement runs on the same connection.
    row.finish();
    if (!ours)
        return Leftover::Missing;
    // bl_suju refers to a set by its id as text, so the number is turned into a string, for
    // example 42 becomes "42".
    QSqlQuery items = execSql(db, u"SELECT count(*) FROM %1 WHERE %2 = :hao"_s.arg(q(u"bl_suju"_s), q(u"hao"_s)),
                              {{u":hao"_s, QString::number(resultSetId)}});
    const bool hasItems = items.next() && items.value(0).toLongLong() > 0;
    items.finish();
    // Items mean the set was completed, so it is kept. The early returns leave without calling
    // commit.
    if (hasItems)
        return Leftover::Stored;
    execSql(db, u"DELETE FROM %1 WHERE %2 = :id"_s.arg(q(u"shuju"_s), q(u"id"_s)), {{u":id"_s, resultSetId}});
    transaction.commit();
    return Leftover::Removed;
}

// Deletes the items first and then the set, both in one transaction, so no item is left pointing
// at a set that is gone.
void SqlResultStore::removeResultSet(qint64 resultSetId)
{
    QSqlDatabase db = m_dataStore.database();
    const ShortLockWait wait(db, kLockWaitMs);
    Transaction transaction(db);
    execSql(db, u"DELETE FROM %1 WHERE %2 = :hao"_s.arg(q(u"bl_suju"_s), q(u"hao"_s)),
            {{u":hao"_s, QString::number(resultSetId)}});
    execSql(db, u"DELETE FROM %1 WHERE %2 = :id"_s.arg(q(u"shuju"_s), q(u"id"_s)), {{u":id"_s, resultSetId}});
    transaction.commit();
}

void SqlResultStore::completeResultSet(qint64 resultSetId, const QString &sampleId, const QString &date,
                                       const QList<ResultItem> &items)
{
    QSqlDatabase db = m_dataStore.database();
    const ShortLockWait wait(db, kLockWaitMs);
    Transaction transaction(db);
    // Only riqi and id2 are set here. The record number and the three counts were stored when the
    // set was inserted.
    const QSqlQuery update =
        execSql(db, u"UPDATE %1 SET %2 = :riqi, %3 = :id2 WHERE %4 = :id"_s.arg(q(u"shuju"_s), q(u"riqi"_s),
                                                                                 q(u"id2"_s), q(u"id"_s)),
                {{u":riqi"_s, text(date)}, {u":id2"_s, text(sampleId)}, {u":id"_s, resultSetId}});
    // The operator may have deleted the result set meanwhile: then there is nothing to complete.
    if (update.numRowsAffected() != 1)
        throw Error(u"结果记录 %1 已不存在"_s.arg(resultSetId));
    // One prepared text serves for every item, and each item is bound with hao set to the set's id
    // as text.
    const QString insert =
        u"INSERT INTO %1 (%2, %3, %4, %5, %6, %7, %8) VALUES (:hao, :name, :name1, :jiegou, :fx, :danwei, :fanwei)"_s
            .arg(q(u"bl_suju"_s), q(u"hao"_s), q(u"name"_s), q(u"name1"_s), q(u"jiegou"_s), q(u"fx"_s),
                 q(u"danwei"_s), q(u"fanwei"_s));
    const QString hao = QString::number(resultSetId);
    // Items are inserted in list order. An empty list completes the set with no items.
    for (const ResultItem &item : items) {
        execSql(db, insert,
                {{u":hao"_s, hao},
                 {u":name"_s, text(item.code)},
                 {u":name1"_s, text(item.name)},
                 {u":jiegou"_s, text(item.value)},
                 {u":fx"_s, nullableText(item.flag)},
                 {u":danwei"_s, text(item.unit)},
                 {u":fanwei"_s, text(item.range)}});
    }
    // The update and all the item inserts become visible together or not at all.
    transaction.commit();
}

} // namespace cbc
