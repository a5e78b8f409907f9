#pragma once

#include <QtGlobal>

namespace cbc {

class Database;

// Case records, read and written by their number.
class CaseRecordRepository
{
public:
    explicit CaseRecordRepository(Database &db);

    // Whether a case record of this number is stored.
    bool exists(qint64 no) const;

private:
    Database &m_db;
};

} // namespace cbc
