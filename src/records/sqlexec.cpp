/*
 * Runs statements and groups writes into transactions on a connection that may have been lost:
 * each entry point calls reopenIfLost first, and Transaction reports through markTransactionOpen
 * whether a transaction stands, clearing the mark on commit or rollback.
 */
#include "records/sqlexec.h"

#include "common/error.h"
#include "records/connection.h"

#include <QSqlError>

namespace cbc {

QSqlQuery execSql(QSqlDatabase db, const QString &statement, const SqlBindings &bindings)
{
    reopenIfLost(db);
    QSqlQuery query(db);
    // PostgreSQL cannot prepare schema statements; those come without bindings.
    if (bindings.empty()) {
        if (!query.exec(statement))
            throw Error(query.lastError().text());
        return query;
    }
    if (!query.prepare(statement))
        throw Error(query.lastError().text());
    // Bound by name, so the order of the bindings does not matter.
    for (const auto &[name, value] : bindings)
        query.bindValue(name, value);
    if (!query.exec())
        throw Error(query.lastError().text());
    return query;
}

Transaction::Transaction(QSqlDatabase db)
    : m_db(std::move(db))
{
    reopenIfLost(m_db);
    if (!m_db.transaction())
        throw Error(m_db.lastError().text());
    markTransactionOpen(m_db, true);
}

Transaction::~Transaction()
{
    if (!m_done) {
        // The rollback's result is not checked, so the destructor itself never throws.
        m_db.rollback();
        markTransactionOpen(m_db, false);
    }
}

void Transaction::commit()
{
    // A failed commit leaves m_done false, so the destructor still rolls back and clears the mark.
    if (!m_db.commit())
        throw Error(m_db.lastError().text());
    m_done = true;
    markTransactionOpen(m_db, false);
}

} // namespace cbc
