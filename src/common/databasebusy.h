#pragma once

#include "common/error.h"

namespace cbc {

// The database is locked by another connection (a backup, another program): trying again later may
// succeed where this try did not.
class DatabaseBusy : public Error
{
public:
    using Error::Error;
};

} // namespace cbc
