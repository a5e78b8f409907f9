#pragma once

#include "records/resultsets.h"

#include <QDate>
#include <QString>
#include <optional>

namespace cbc {

class Database;

// What most readers need of a case record.
struct CaseRecordSummary
{
    qint64 no = 0;
    QString name;
    QString sex;
    QString age;
    QString caseNumber; // 病历号
    QDate date;         // the examination day
};

// Case records read by key. Every call throws cbc::Error with the database's text.
class CaseRecordRepository
{
public:
    explicit CaseRecordRepository(Database &db);

    bool exists(qint64 no) const;
    // The case record with every column, as a report template may print any of them.
    std::optional<StoredRow> row(qint64 no) const;
    std::optional<CaseRecordSummary> summary(qint64 no) const;

private:
    Database &m_db;
};

} // namespace cbc
