#pragma once

#include "db/sqlerror.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <utility>
#include <vector>

namespace cbc {

using SqlBindings = std::vector<std::pair<QString, QVariant>>;

// A stored row with every column, field name -> value, as a report template may print any of them.
using StoredRow = QHash<QString, QVariant>;
// The current row of a query as a StoredRow.
StoredRow storedRowOf(const QSqlQuery &query);

// Prepares, binds and runs one statement; a failure is thrown by throwSqlError.
QSqlQuery execSql(QSqlDatabase db, const QString &statement, const SqlBindings &bindings = {});

// Binds each ":name" of a prepared statement to its value in parameters (keys without the colon); a
// name without a value is bound to NULL.
void bindNamedParameters(QSqlQuery &query, const QString &statement, const QHash<QString, QVariant> &parameters);

// Runs a statement that returns one value (an INSERT ... RETURNING) to its end and returns that value.
// Outside a transaction SQLite commits a statement only when it is stepped past its last row: a commit
// that fails there (a full disk) would be lost with a query dropped after its first row.
QVariant execSqlReturning(QSqlDatabase db, const QString &statement, const SqlBindings &bindings = {});

// Moves to the next row; false after the last one. A failure while reading is thrown by throwSqlError,
// so that it is never taken for the end of the rows.
bool nextRow(QSqlQuery &query);

// Rolls back unless committed: a group of writes lands whole or not at all.
// A transaction opened while another is open on the same connection joins it: only the outermost
// one commits, and an inner one left without commit makes the outer commit fail, so a change and
// the history rows it writes land together even when a caller already groups several changes.
class Transaction
{
public:
    explicit Transaction(QSqlDatabase db);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    void commit();

private:
    QSqlDatabase m_db;
    bool m_outermost = false;
    bool m_done = false;
};

} // namespace cbc
