/*
 * Reads and rewrites the delta check table. all() turns each stored row, in key order, into code,
 * largest change and days texts. replaceAll checks the user's right and the table's soundness
 * before it touches the database. Inside one transaction it then logs each old row as deleted,
 * empties the table, inserts the new rows with trimmed texts and logs each stored row as inserted.
 */
#include "records/deltalimits.h"

#include "common/error.h"
#include "db/schema.h"
#include "db/sqlexec.h"
#include "db/tables.h"
#include "records/changehistory.h"
#include "records/database.h"
#include "records/session.h"

#include <QSqlRecord>

using namespace Qt::StringLiterals;

namespace cbc {

namespace {

namespace Delta = tables::DeltaLimit;

QList<QSqlRecord> storedRows(const QSqlDatabase &db)
{
    QSqlQuery query =
        execSql(db, u"SELECT * FROM %1 ORDER BY %2"_s.arg(Schema::quote(Delta::table), Schema::quote(Delta::key)));
    QList<QSqlRecord> rows;
    while (nextRow(query))
        rows << query.record();
    return rows;
}

} // namespace

DeltaLimitRepository::DeltaLimitRepository(Database &db)
    : m_db(db)
{
}

QList<DeltaLimit> DeltaLimitRepository::all() const
{
    QList<DeltaLimit> limits;
    for (const QSqlRecord &row : storedRows(m_db.handle()))
        limits.append({row.value(Delta::code).toString(), row.value(Delta::maxChange).toString(),
                       row.value(Delta::days).toString()});
    return limits;
}

void DeltaLimitRepository::replaceAll(const QList<DeltaLimit> &limits, const Session &session, const ChangeHistory &history)
{
    // Both checks come before the transaction starts, so a refused or unsound table writes
    // nothing.
    session.require(Action::ChangeDeltaLimits, Delta::table);
    if (const std::optional<DeltaTableProblem> problem = deltaTableProblem(limits))
        throw Error(u"第 %1 行：%2"_s.arg(problem->row + 1).arg(problem->reason));

    QSqlDatabase db = m_db.handle();
    Transaction transaction(db);
    // The old rows are logged before the DELETE, while they can still be read.
    for (const QSqlRecord &row : storedRows(db))
        history.recordDeletion(Delta::table, Delta::key, row);
    execSql(db, u"DELETE FROM %1"_s.arg(Schema::quote(Delta::table)));
    const QString insert = u"INSERT INTO %1 (%2, %3, %4) VALUES (:code, :change, :days)"_s.arg(
        Schema::quote(Delta::table), Schema::quote(Delta::code), Schema::quote(Delta::maxChange), Schema::quote(Delta::days));
    for (const DeltaLimit &limit : limits)
        execSql(db, insert,
                {{u":code"_s, limit.code.trimmed()}, {u":change"_s, limit.maxChange.trimmed()}, {u":days"_s, limit.days.trimmed()}});
    // The new rows are read back and not taken from limits, so the logged rows hold the key and
    // the values as the database stored them.
    for (const QSqlRecord &row : storedRows(db))
        history.recordInsert(Delta::table, Delta::key, row);
    transaction.commit();
}

} // namespace cbc
