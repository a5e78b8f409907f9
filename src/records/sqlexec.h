#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <utility>
#include <vector>

namespace cbc {

using SqlBindings = std::vector<std::pair<QString, QVariant>>;

// Prepares, binds and runs one statement; throws cbc::Error with the database's text on failure.
QSqlQuery execSql(QSqlDatabase db, const QString &statement, const SqlBindings &bindings = {});

// Rolls back unless committed: a group of writes lands whole or not at all.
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
    bool m_done = false;
};

} // namespace cbc
