/*
 * Reads and rewrites the reference ranges by sex and age. all maps each stored row to a
 * ReferenceRange through valueColumns, whose order matches the ReferenceRange fields. replaceAll
 * checks the session's permission and the table's soundness before touching the database. Then,
 * inside one transaction, it logs every old row as deleted, empties the table, inserts the trimmed
 * new rows, logs the stored rows as inserts and commits.
 */
#include "records/patientranges.h"

#include "analyzer/rangetablecheck.h"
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

namespace Range = tables::PatientRange;

QString quoted(const QString &name)
{
    return Schema::quote(name);
}

const QStringList &valueColumns()
{
    // This order is relied on by position: v[0]..v[7] in all and the placeholders :v0..:v7 in
    // replaceAll.
    static const QStringList columns{Range::code, Range::sex,  Range::ageFrom,     Range::ageTo,
                                     Range::low,  Range::high, Range::criticalLow, Range::criticalHigh};
    return columns;
}

QList<QSqlRecord> storedRows(const QSqlDatabase &db)
{
    // Whole rows, key included, so the history can record them in full.
    QSqlQuery query = execSql(db, u"SELECT * FROM %1 ORDER BY %2"_s.arg(quoted(Range::table), quoted(Range::key)));
    QList<QSqlRecord> rows;
    while (nextRow(query))
        rows << query.record();
    return rows;
}

} // namespace

PatientRangeRepository::PatientRangeRepository(Database &db)
    : m_db(db)
{
}

QList<ReferenceRange> PatientRangeRepository::all() const
{
    QList<ReferenceRange> ranges;
    for (const QSqlRecord &row : storedRows(m_db.handle())) {
        QStringList v;
        for (const QString &column : valueColumns())
            v << row.value(column).toString();
        ranges.append({v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]});
    }
    return ranges;
}

void PatientRangeRepository::replaceAll(const QList<ReferenceRange> &ranges, const Session &session,
                                        const ChangeHistory &history)
{
    session.require(Action::ChangeRanges, Range::table);
    // Checked before any write. problem->row counts from zero and is shown from one: row 0 is
    // reported as 第 1 行.
    if (const std::optional<RangeTableProblem> problem = rangeTableProblem(ranges))
        throw Error(u"第 %1 行：%2"_s.arg(problem->row + 1).arg(problem->reason));

    QSqlDatabase db = m_db.handle();
    Transaction transaction(db);
    // Old rows are logged while they can still be read, before the DELETE removes them.
    for (const QSqlRecord &row : storedRows(db))
        history.recordDeletion(Range::table, Range::key, row);
    execSql(db, u"DELETE FROM %1"_s.arg(quoted(Range::table)));

    QStringList columns;
    QStringList placeholders;
    for (qsizetype c = 0; c < valueColumns().size(); ++c) {
        columns << quoted(valueColumns()[c]);
        placeholders << u":v%1"_s.arg(c);
    }
    const QString insert = u"INSERT INTO %1 (%2) VALUES (%3)"_s.arg(quoted(Range::table), columns.join(u", "_s),
                                                                   placeholders.join(u", "_s));
    for (const ReferenceRange &range : ranges) {
        // Trimmed in valueColumns order, so each :vN binds to its column.
        const QStringList values{range.code.trimmed(), range.sex.trimmed(), range.ageFrom.trimmed(), range.ageTo.trimmed(),
                                 range.low.trimmed(),  range.high.trimmed(), range.criticalLow.trimmed(),
                                 range.criticalHigh.trimmed()};
        SqlBindings bindings;
        for (qsizetype c = 0; c < values.size(); ++c)
            bindings.emplace_back(u":v%1"_s.arg(c), values[c]);
        execSql(db, insert, bindings);
    }
    // Read back after the inserts, so the logged rows carry the keys the database assigned.
    for (const QSqlRecord &row : storedRows(db))
        history.recordInsert(Range::table, Range::key, row);
    transaction.commit();
}

} // namespace cbc
