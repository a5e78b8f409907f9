#pragma once

#include "analyzer/referenceranges.h"

#include <QList>

namespace cbc {

class ChangeHistory;
class Database;
class Session;

// The reference ranges by sex and age (table cbcdesk_ranges). Every call throws cbc::Error with the
// database's text.
class PatientRangeRepository
{
public:
    explicit PatientRangeRepository(Database &db);

    // Every row, in stored order.
    QList<ReferenceRange> all() const;

    // Replaces the whole table in one transaction with its history. Refused with AccessDenied unless
    // the signed-in user may change ranges, and with cbc::Error naming the row and the reason when the
    // table is not sound (rangeTableProblem); nothing is changed then.
    void replaceAll(const QList<ReferenceRange> &ranges, const Session &session, const ChangeHistory &history);

private:
    Database &m_db;
};

} // namespace cbc
