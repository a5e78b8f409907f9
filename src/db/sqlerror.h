#pragma once

#include <QSqlError>

namespace cbc {

// Every failed statement, connection open or transaction ends here: cbc::DatabaseBusy when another
// connection's lock stood in the way (trying again later may succeed), cbc::Error otherwise; both
// with the database's own text.
[[noreturn]] void throwSqlError(const QSqlError &error);

} // namespace cbc
