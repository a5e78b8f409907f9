#pragma once

#include "analyzer/deltacheck.h"

#include <QList>

namespace cbc {

class ChangeHistory;
class Database;
class Session;

// The delta check table (cbcdesk_delta). Every call throws cbc::Error with the database's text.
class DeltaLimitRepository
{
public:
    explicit DeltaLimitRepository(Database &db);

    // Every row, in stored order.
    QList<DeltaLimit> all() const;

    // Replaces the whole table in one transaction with its history. Refused with AccessDenied unless
    // the signed-in user may change the delta table (管理员), and with cbc::Error naming the row and the reason when the
    // table is not sound (deltaTableProblem); nothing is changed then.
    void replaceAll(const QList<DeltaLimit> &limits, const Session &session, const ChangeHistory &history);

private:
    Database &m_db;
};

} // namespace cbc
