/*
 * Reads case records by key through the shared Database handle. Each method runs one SELECT with
 * the number bound as :no. exists fetches only the key column. row returns every column through
 * storedRowOf. summary picks five named columns into a CaseRecordSummary. row and summary return
 * nullopt when no row matches.
 */
#include "records/caserecords.h"

#include "db/schema.h"
#include "db/sqlexec.h"
#include "db/tables.h"
#include "records/database.h"

using namespace Qt::StringLiterals;

namespace cbc {

namespace {

namespace Case = tables::CaseRecord;

QString q(const QString &identifier)
{
    return Schema::quote(identifier);
}

} // namespace

CaseRecordRepository::CaseRecordRepository(Database &db)
    : m_db(db)
{
}

bool CaseRecordRepository::exists(qint64 no) const
{
    // Identifiers are quoted through Schema::quote, and only the number travels as a bound value.
    QSqlQuery query = execSql(m_db.handle(), u"SELECT %1 FROM %2 WHERE %1 = :no"_s.arg(q(Case::key), q(Case::table)),
                              {{u":no"_s, no}});
    return nextRow(query);
}

std::optional<StoredRow> CaseRecordRepository::row(qint64 no) const
{
    QSqlQuery query = execSql(m_db.handle(), u"SELECT * FROM %1 WHERE %2 = :no"_s.arg(q(Case::table), q(Case::key)),
                              {{u":no"_s, no}});
    if (!nextRow(query))
        return std::nullopt;
    return storedRowOf(query);
}

std::optional<CaseRecordSummary> CaseRecordRepository::summary(qint64 no) const
{
    QSqlQuery query = execSql(m_db.handle(),
                              u"SELECT %1, %2, %3, %4, %5 FROM %6 WHERE %7 = :no"_s.arg(
                                  q(Case::name), q(Case::sex), q(Case::age), q(Case::caseNumber), q(Case::date),
                                  q(Case::table), q(Case::key)),
                              {{u":no"_s, no}});
    // The values below are read by position, so the column order of the SELECT fixes value(0) to
    // value(4). left(10) keeps only the yyyy-MM-dd part of the date, so a stored text with a time
    // after it still parses.
    if (!nextRow(query))
        return std::nullopt;
    // A day is stored as an ISO date, on the embedded file as its text.
    return CaseRecordSummary{no,
                             query.value(0).toString(),
                             query.value(1).toString(),
                             query.value(2).toString(),
                             query.value(3).toString(),
                             QDate::fromString(query.value(4).toString().left(10), Qt::ISODate)};
}

} // namespace cbc
