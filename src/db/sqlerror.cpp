/*
 * Throws DatabaseBusy for a lock conflict the dialect recognises, otherwise Error, both with the
 * error text.
 */
#include "db/sqlerror.h"

#include "common/databasebusy.h"
#include "db/dialect.h"

namespace cbc {

void throwSqlError(const QSqlError &error)
{
    if (Dialect::isLockConflict(error))
        throw DatabaseBusy(error.text());
    throw Error(error.text());
}

} // namespace cbc
