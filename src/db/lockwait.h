#pragma once

#include "db/sqlerror.h"

#include <QSqlDatabase>

namespace cbc {

// While it lives, a statement that meets another connection's lock waits at most `ms` for it before it
// fails with cbc::DatabaseBusy, instead of the connection's usual wait: the import tries again at a
// later tick rather than freeze the window.
class ShortLockWait
{
public:
    ShortLockWait(QSqlDatabase db, int ms);
    ~ShortLockWait();
    ShortLockWait(const ShortLockWait &) = delete;
    ShortLockWait &operator=(const ShortLockWait &) = delete;

private:
    QSqlDatabase m_db;
    bool m_set = false;
};

} // namespace cbc
