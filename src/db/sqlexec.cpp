/*
 * Runs statements on a Qt SQL connection and turns every failure into an exception through
 * throwSqlError, so callers never check a return value. Results are read through nextRow, so a
 * read error is never taken for the end of the rows. Transaction nests per connection through a
 * thread-local table keyed by connection name: only the first one on a connection begins, each
 * destructor lowers the depth, and the last one out rolls back unless committed.
 */
#include "db/sqlexec.h"

#include <QSqlRecord>

#include "common/error.h"
#include "db/connection.h"
#include "db/dialect.h"
#include "db/lockwait.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QSqlError>

using namespace Qt::StringLiterals;

namespace cbc {

// m_set records whether the shorter wait took effect, so the destructor restores the usual wait
// only when it was changed.
ShortLockWait::ShortLockWait(QSqlDatabase db, int ms)
    : m_db(std::move(db))
{
    QSqlQuery query(m_db);
    m_set = query.exec(Dialect::of(m_db).lockWaitStatement(ms));
}

ShortLockWait::~ShortLockWait()
{
    if (!m_set)
        return;
    QSqlQuery query(m_db);
    query.exec(Dialect::of(m_db).usualLockWaitStatement());
}

QSqlQuery execSql(QSqlDatabase db, const QString &statement, const SqlBindings &bindings)
{
    reopenIfLost(db);
    QSqlQuery query(db);
    // PostgreSQL cannot prepare schema statements; those come without bindings.
    if (bindings.empty()) {
        if (!query.exec(statement))
            throwSqlError(query.lastError());
        return query;
    }
    // With bindings the statement is prepared, then each pair is bound by name in order; a name
    // given twice keeps its later value.
    if (!query.prepare(statement))
        throwSqlError(query.lastError());
    for (const auto &[name, value] : bindings)
        query.bindValue(name, value);
    if (!query.exec())
        throwSqlError(query.lastError());
    return query;
}

// Each distinct name found in the text is bound once, so ':d ... :d' binds ':d' a single time; a
// key missing from parameters yields an invalid QVariant, which binds NULL.
void bindNamedParameters(QSqlQuery &query, const QString &statement, const QHash<QString, QVariant> &parameters)
{
    static const QRegularExpression placeholder(u":([A-Za-z_][A-Za-z0-9_]*)"_s);
    QSet<QString> bound;
    for (auto it = placeholder.globalMatch(statement); it.hasNext();) {
        const QString name = it.next().captured(1);
        if (!bound.contains(name)) {
            query.bindValue(u':' + name, parameters.value(name));
            bound.insert(name);
        }
    }
}

bool nextRow(QSqlQuery &query)
{
    // next() returns false both at the end and on failure; lastError tells the two apart.
    if (query.next())
        return true;
    if (query.lastError().isValid())
        throwSqlError(query.lastError());
    return false;
}

QVariant execSqlReturning(QSqlDatabase db, const QString &statement, const SqlBindings &bindings)
{
    QSqlQuery query = execSql(db, statement, bindings);
    // No row at all is an error naming the statement, since the caller expects a returned value.
    if (!nextRow(query))
        throw Error(u"语句没有返回结果：%1"_s.arg(statement));
    const QVariant value = query.value(0);
    // The rows after the first are stepped through with nextRow, so an error at the final step is
    // thrown here, not lost.
    while (nextRow(query)) {
    }
    query.finish();
    return value;
}

namespace {

// Shared by all Transaction objects open on one connection; the outermost commit checks failed.
struct OpenTransaction
{
    int depth = 0;
    bool failed = false; // an inner transaction ended without commit
};

// Open transactions by connection name; connections are used on one thread each.
QHash<QString, OpenTransaction> &openTransactions()
{
    thread_local QHash<QString, OpenTransaction> open;
    return open;
}

} // namespace

Transaction::Transaction(QSqlDatabase db)
    : m_db(std::move(db))
{
    // operator[] adds an entry at depth 0 for a connection without one; each failure path below
    // removes it, so a failed begin leaves no entry that would make a later Transaction believe it
    // is nested.
    OpenTransaction &open = openTransactions()[m_db.connectionName()];
    if (open.depth == 0) {
        try {
            reopenIfLost(m_db);
        } catch (...) {
            openTransactions().remove(m_db.connectionName());
            throw;
        }
        const QString begin = Dialect::of(m_db).beginWriteStatement();
        QSqlQuery beginning(m_db);
        // A dialect with no begin statement of its own uses the driver's transaction(); the error
        // is read from whichever one was used.
        const bool begun = begin.isEmpty() ? m_db.transaction() : beginning.exec(begin);
        if (!begun) {
            const QSqlError error = begin.isEmpty() ? m_db.lastError() : beginning.lastError();
            openTransactions().remove(m_db.connectionName());
            throwSqlError(error);
        }
        markTransactionOpen(m_db, true);
        m_outermost = true;
        // Reset at each outermost begin, so an inner failure of an earlier transaction does not
        // reach this one.
        open.failed = false;
    }
    // Example: outer opens, depth 1; inner opens, depth 2; inner destroyed without commit sets
    // failed, depth 1; outer commit throws, and its destructor, depth 0, rolls back.
    ++open.depth;
}

Transaction::~Transaction()
{
    auto &all = openTransactions();
    const auto it = all.find(m_db.connectionName());
    if (it == all.end())
        return;
    if (!m_done)
        it->failed = true;
    if (--it->depth > 0)
        return;
    all.erase(it);
    if (!m_done)
        m_db.rollback();
    markTransactionOpen(m_db, false);
}

void Transaction::commit()
{
    if (m_done)
        return;
    // An inner commit only marks itself done; the database commit waits for the outermost.
    if (m_outermost) {
        if (openTransactions().value(m_db.connectionName()).failed)
            throw Error(u"事务中有一步未完成，全部撤销"_s);
        if (!m_db.commit())
            throwSqlError(m_db.lastError());
    }
    // Set only after a commit that succeeded, so a commit that throws leaves the destructor to
    // roll back.
    m_done = true;
}

StoredRow storedRowOf(const QSqlQuery &query)
{
    // The query must stand on a row; two columns with the same name keep only the later value.
    const QSqlRecord record = query.record();
    StoredRow row;
    for (int i = 0; i < record.count(); ++i)
        row.insert(record.fieldName(i), record.value(i));
    return row;
}

} // namespace cbc
