#include "records/patienthistory.h"

#include "db/schema.h"
#include "db/sqlexec.h"
#include "db/tables.h"
#include "records/database.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace cbc {

namespace {

namespace Case = tables::CaseRecord;
namespace Set = tables::ResultSet;
namespace Item = tables::ResultItem;

QString q(const QString &identifier)
{
    return Schema::quote(identifier);
}

// ":r0, :r1, ..." bound to the record keys, for an IN list.
QString recordPlaceholders(const QStringList &records, SqlBindings &bindings)
{
    QStringList names;
    for (qsizetype k = 0; k < records.size(); ++k) {
        names << u":r%1"_s.arg(k);
        bindings.emplace_back(names.last(), records[k]);
    }
    return names.join(u", "_s);
}

// Measuring times are "yyyy-MM-dd HH:mm:ss": as text they sort in time order. They are compared here
// rather than in SQL, where a server's collation may weigh the punctuation differently.
bool measuredBefore(const QString &a, const QString &b)
{
    return a.trimmed() < b.trimmed();
}

void newestFirst(QList<PatientResultSet> &sets)
{
    std::sort(sets.begin(), sets.end(), [](const PatientResultSet &a, const PatientResultSet &b) {
        if (a.measuredAt.trimmed() != b.measuredAt.trimmed())
            return measuredBefore(b.measuredAt, a.measuredAt);
        return a.id > b.id;
    });
}

} // namespace

PatientHistory::PatientHistory(Database &db)
    : m_db(db)
{
}

QStringList PatientHistory::recordsOfPatient(qint64 recordNo) const
{
    QSqlQuery own = execSql(m_db.handle(), u"SELECT %1 FROM %2 WHERE %3 = :no"_s.arg(q(Case::caseNumber), q(Case::table), q(Case::key)),
                            {{u":no"_s, recordNo}});
    if (!nextRow(own))
        return {};
    const QString caseNumber = own.value(0).toString();
    own.finish();
    QStringList records{QString::number(recordNo)};
    for (const QString &same : recordsWithCaseNumber(caseNumber))
        if (same != records.first())
            records << same;
    return records;
}

QStringList PatientHistory::recordsWithCaseNumber(const QString &caseNumber) const
{
    if (caseNumber.trimmed().isEmpty())
        return {};
    // Compared whole, as the search's 病历号 filter does, so that the index finds it.
    QSqlQuery same = execSql(m_db.handle(), u"SELECT %1 FROM %2 WHERE %3 = :blh ORDER BY %1"_s.arg(
                                                q(Case::key), q(Case::table), q(Case::caseNumber)),
                             {{u":blh"_s, caseNumber}});
    QStringList records;
    while (nextRow(same))
        records << same.value(0).toString();
    return records;
}

QList<CaseRecordSummary> PatientHistory::possibleSamePatient(qint64 recordNo) const
{
    QSqlQuery own = execSql(m_db.handle(),
                            u"SELECT %1, %2, %3 FROM %4 WHERE %5 = :no"_s.arg(q(Case::caseNumber), q(Case::name),
                                                                              q(Case::sex), q(Case::table), q(Case::key)),
                            {{u":no"_s, recordNo}});
    if (!nextRow(own))
        return {};
    const QString caseNumber = own.value(0).toString().trimmed();
    const QString name = own.value(1).toString();
    const QString sex = own.value(2).toString();
    own.finish();
    if (!caseNumber.isEmpty() || name.trimmed().isEmpty())
        return {};
    QSqlQuery same = execSql(m_db.handle(),
                             u"SELECT %1, %2, %3, %4, %5, %6 FROM %7 WHERE %2 = :name AND %3 = :sex AND %1 <> :no ORDER BY %6, %1"_s.arg(
                                 q(Case::key), q(Case::name), q(Case::sex), q(Case::age), q(Case::caseNumber),
                                 q(Case::date), q(Case::table)),
                             {{u":name"_s, name}, {u":sex"_s, sex}, {u":no"_s, recordNo}});
    QList<CaseRecordSummary> records;
    while (nextRow(same))
        records.append({same.value(0).toLongLong(), same.value(1).toString(), same.value(2).toString(),
                        same.value(3).toString(), same.value(4).toString(),
                        QDate::fromString(same.value(5).toString().left(10), Qt::ISODate)});
    return records;
}

std::optional<PatientScope> PatientHistory::scopeOf(qint64 resultSetId, const QStringList &takenRecords) const
{
    QSqlQuery row = execSql(m_db.handle(),
                            u"SELECT %1, %2 FROM %3 WHERE %4 = :id"_s.arg(q(Set::caseRecord), q(Set::date), q(Set::table), q(Set::key)),
                            {{u":id"_s, resultSetId}});
    if (!nextRow(row))
        return std::nullopt;
    bool isRecord = false;
    const qint64 recordNo = row.value(0).toString().toLongLong(&isRecord);
    const QString measuredAt = row.value(1).toString();
    row.finish();
    if (!isRecord)
        return std::nullopt; // a control run
    PatientScope scope{resultSetId, measuredAt, recordsOfPatient(recordNo)};
    for (const QString &taken : takenRecords)
        if (!scope.records.contains(taken))
            scope.records << taken;
    return scope;
}

QList<PatientResultSet> PatientHistory::resultSetsOf(const QStringList &records) const
{
    if (records.isEmpty())
        return {};
    SqlBindings bindings;
    const QString in = recordPlaceholders(records, bindings);
    const QString statement =
        u"SELECT s.%1, s.%2, s.%3, s.%4, (SELECT COUNT(*) FROM %5 i WHERE i.%6 = CAST(s.%1 AS TEXT) AND i.%7 <> '') "
        "FROM %8 s WHERE s.%2 IN (%9)"_s.arg(q(Set::key), q(Set::caseRecord), q(Set::sampleId), q(Set::date),
                                             q(Item::table), q(Item::resultSet), q(Item::flag), q(Set::table), in);
    QSqlQuery rows = execSql(m_db.handle(), statement, bindings);
    QList<PatientResultSet> sets;
    while (nextRow(rows))
        sets.append({rows.value(0).toLongLong(), rows.value(1).toString(), rows.value(2).toString(),
                     rows.value(3).toString(), rows.value(4).toInt()});
    return sets;
}

QList<PatientResultSet> PatientHistory::earlierResultSets(const PatientScope &scope) const
{
    if (scope.measuredAt.trimmed().isEmpty())
        return {};
    QList<PatientResultSet> sets = resultSetsOf(scope.records);
    sets.removeIf([&](const PatientResultSet &set) {
        return set.id == scope.resultSetId || set.measuredAt.trimmed().isEmpty()
               || !measuredBefore(set.measuredAt, scope.measuredAt);
    });
    newestFirst(sets);
    return sets;
}

std::optional<PreviousResult> PatientHistory::previousResult(const PatientScope &scope) const
{
    const QList<PatientResultSet> earlier = earlierResultSets(scope);
    if (earlier.isEmpty())
        return std::nullopt;
    PreviousResult previous{earlier.first(), {}};
    QSqlQuery items = execSql(m_db.handle(),
                              u"SELECT %1, %2 FROM %3 WHERE %4 = :set ORDER BY %5"_s.arg(
                                  q(Item::code), q(Item::value), q(Item::table), q(Item::resultSet), q(Item::key)),
                              {{u":set"_s, QString::number(previous.set.id)}});
    while (nextRow(items))
        previous.values.insert(items.value(0).toString().trimmed(), items.value(1).toString());
    return previous;
}

QList<TrendPoint> PatientHistory::trend(const QStringList &records, const QString &code) const
{
    if (records.isEmpty())
        return {};
    SqlBindings bindings{{u":code"_s, code.trimmed()}};
    const QString in = recordPlaceholders(records, bindings);
    const QString statement =
        u"SELECT s.%1, s.%2, i.%3, i.%4, i.%5 FROM %6 s JOIN %7 i ON i.%8 = CAST(s.%1 AS TEXT) "
        "WHERE s.%9 IN (%10) AND TRIM(i.%11) = :code"_s.arg(q(Set::key), q(Set::date), q(Item::value), q(Item::range),
                                                           q(Item::flag), q(Set::table), q(Item::table),
                                                           q(Item::resultSet), q(Set::caseRecord), in, q(Item::code));
    QSqlQuery rows = execSql(m_db.handle(), statement, bindings);
    QList<TrendPoint> points;
    while (nextRow(rows)) {
        TrendPoint point{rows.value(0).toLongLong(), rows.value(1).toString(), rows.value(2).toString(),
                         rows.value(3).toString(), rows.value(4).toString()};
        if (!point.measuredAt.trimmed().isEmpty())
            points.append(point);
    }
    std::sort(points.begin(), points.end(), [](const TrendPoint &a, const TrendPoint &b) {
        if (a.measuredAt.trimmed() != b.measuredAt.trimmed())
            return measuredBefore(a.measuredAt, b.measuredAt);
        return a.resultSetId < b.resultSetId;
    });
    return points;
}

} // namespace cbc
