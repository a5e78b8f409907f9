/*
 * Reads a patient's case records and result sets through SQL built from quoted table and column
 * names, and writes nothing. patientOf and scopeOf decide whose results count: every record with
 * the 病历号, plus record keys named one by one. patientConditions turns that into at most two WHERE
 * clauses. resultSetsOf and trend run each clause as its own query, and withoutRepeats then drops
 * a result set that both clauses matched. earlierResultSets and previousResult compare measuring
 * times as text, and trend gathers one code's values oldest first.
 */
#include "records/patienthistory.h"

#include "db/schema.h"
#include "db/sqlexec.h"
#include "db/tables.h"
#include "records/database.h"

#include <QSet>
#include <algorithm>
#include <vector>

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

// The conditions on result sets "s" that find a patient's: those of the records with the 病历号 (found
// through its index however many there are), and those of the records named one by one.
std::vector<std::pair<QString, SqlBindings>> patientConditions(const PatientRecords &patient)
{
    // One condition per way of naming records. An empty PatientRecords gives no condition at all,
    // so callers find nothing rather than every result set.
    std::vector<std::pair<QString, SqlBindings>> conditions;
    // The result set's case record column holds the key as text, hence the CAST in the subquery.
    if (!patient.caseNumber.isEmpty())
        conditions.push_back({u"s.%1 IN (SELECT CAST(c.%2 AS TEXT) FROM %3 c WHERE c.%4 = :blh)"_s.arg(
                                  q(Set::caseRecord), q(Case::key), q(Case::table), q(Case::caseNumber)),
                              {{u":blh"_s, patient.caseNumber}}});
    if (!patient.records.isEmpty()) {
        SqlBindings bindings;
        QStringList names;
        // Each key gets its own placeholder: for two records the clause reads "s.… IN (:r0, :r1)",
        // with :r0 and :r1 bound to the keys in order.
        for (qsizetype k = 0; k < patient.records.size(); ++k) {
            names << u":r%1"_s.arg(k);
            bindings.emplace_back(names.last(), patient.records[k]);
        }
        conditions.push_back({u"s.%1 IN (%2)"_s.arg(q(Set::caseRecord), names.join(u", "_s)), bindings});
    }
    return conditions;
}

// A result set found both ways once.
template<typename T, typename Key>
QList<T> withoutRepeats(const QList<T> &found, Key keyOf)
{
    QList<T> kept;
    // The first occurrence of a key wins, so the order of found is kept for what remains.
    QSet<qint64> seen;
    for (const T &item : found)
        if (!seen.contains(keyOf(item))) {
            seen.insert(keyOf(item));
            kept.append(item);
        }
    return kept;
}

// Measuring times are "yyyy-MM-dd HH:mm:ss": as text they sort in time order. They are compared here
// rather than in SQL, where a server's collation may weigh the punctuation differently.
bool measuredBefore(const QString &a, const QString &b)
{
    // Trimming keeps stray blanks from reordering otherwise equal texts; the comparison is strict,
    // so equal times are never "before".
    return a.trimmed() < b.trimmed();
}

void newestFirst(QList<PatientResultSet> &sets)
{
    // Later measuring time first. Equal times (after trimming) fall back to the larger id first,
    // so the order is the same on every call.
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

PatientRecords PatientHistory::patientOf(qint64 recordNo) const
{
    QSqlQuery own = execSql(m_db.handle(), u"SELECT %1 FROM %2 WHERE %3 = :no"_s.arg(q(Case::caseNumber), q(Case::table), q(Case::key)),
                            {{u":no"_s, recordNo}});
    // A record that is gone gives an empty PatientRecords, which finds no result sets.
    if (!nextRow(own))
        return {};
    const QString caseNumber = own.value(0).toString();
    // A 病历号 of blanks only counts as none; any other is kept as stored, untrimmed, because the
    // queries compare it whole. records holds just this record's key as text.
    return {caseNumber.trimmed().isEmpty() ? QString() : caseNumber, {QString::number(recordNo)}};
}

bool PatientHistory::caseNumberExists(const QString &caseNumber) const
{
    // A blank number asks nothing of the database.
    if (caseNumber.trimmed().isEmpty())
        return false;
    QSqlQuery row = execSql(m_db.handle(), u"SELECT 1 FROM %1 WHERE %2 = :blh"_s.arg(q(Case::table), q(Case::caseNumber)),
                            {{u":blh"_s, caseNumber}});
    return nextRow(row);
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
    // Releases the first query before the second one runs on the same handle.
    own.finish();
    // Only a record with no 病历号 and with a name looks for namesakes.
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
    // The case record column is text, and only a value that parses as a whole number names a
    // record.
    bool isRecord = false;
    const qint64 recordNo = row.value(0).toString().toLongLong(&isRecord);
    const QString measuredAt = row.value(1).toString();
    row.finish();
    if (!isRecord)
        return std::nullopt; // a control run
    PatientScope scope{resultSetId, measuredAt, patientOf(recordNo)};
    // The taken records join the patient's own, each added once.
    for (const QString &taken : takenRecords)
        if (!scope.patient.records.contains(taken))
            scope.patient.records << taken;
    return scope;
}

QList<PatientResultSet> PatientHistory::resultSetsOf(const PatientRecords &patient) const
{
    QList<PatientResultSet> sets;
    for (const auto &[where, bindings] : patientConditions(patient)) {
        // flagCount comes from a subquery counting the set's items whose flag is not empty.
        const QString statement =
            u"SELECT s.%1, s.%2, s.%3, s.%4, (SELECT COUNT(*) FROM %5 i WHERE i.%6 = CAST(s.%1 AS TEXT) AND i.%7 <> '') "
            "FROM %8 s WHERE %9"_s.arg(q(Set::key), q(Set::caseRecord), q(Set::sampleId), q(Set::date), q(Item::table),
                                       q(Item::resultSet), q(Item::flag), q(Set::table), where);
        QSqlQuery rows = execSql(m_db.handle(), statement, bindings);
        while (nextRow(rows))
            sets.append({rows.value(0).toLongLong(), rows.value(1).toString(), rows.value(2).toString(),
                         rows.value(3).toString(), rows.value(4).toInt()});
    }
    // A set found through both the 病历号 and a named record is kept once.
    return withoutRepeats(sets, [](const PatientResultSet &set) { return set.id; });
}

QList<PatientResultSet> PatientHistory::earlierResultSets(const PatientScope &scope) const
{
    // Without its own measuring time nothing can be "before" it.
    if (scope.measuredAt.trimmed().isEmpty())
        return {};
    QList<PatientResultSet> sets = resultSetsOf(scope.patient);
    // Drops the scope's own set, sets without a time, and any measured at the same time or later.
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
    // After newestFirst the first set is the latest earlier one; among equal times it is the one
    // with the larger id.
    PreviousResult previous{earlier.first(), {}};
    QSqlQuery items = execSql(m_db.handle(),
                              u"SELECT %1, %2 FROM %3 WHERE %4 = :set ORDER BY %5"_s.arg(
                                  q(Item::code), q(Item::value), q(Item::table), q(Item::resultSet), q(Item::key)),
                              {{u":set"_s, QString::number(previous.set.id)}});
    while (nextRow(items))
        previous.values.insert(items.value(0).toString().trimmed(), items.value(1).toString());
    return previous;
}

QList<TrendPoint> PatientHistory::trend(const PatientRecords &patient, const QString &code) const
{
    QList<TrendPoint> points;
    // The bindings are copied per clause, so :code is added to each clause's own list.
    for (auto [where, bindings] : patientConditions(patient)) {
        bindings.emplace_back(u":code"_s, code.trimmed());
        const QString statement =
            u"SELECT s.%1, s.%2, i.%3, i.%4, i.%5 FROM %6 s JOIN %7 i ON i.%8 = CAST(s.%1 AS TEXT) "
            "WHERE %9 AND TRIM(i.%10) = :code"_s.arg(q(Set::key), q(Set::date), q(Item::value), q(Item::range), q(Item::flag),
                                                    q(Set::table), q(Item::table), q(Item::resultSet), where, q(Item::code));
        QSqlQuery rows = execSql(m_db.handle(), statement, bindings);
        while (nextRow(rows)) {
            TrendPoint point{rows.value(0).toLongLong(), rows.value(1).toString(), rows.value(2).toString(),
                             rows.value(3).toString(), rows.value(4).toString()};
            // A value whose result set has no measuring time cannot be placed in time and is left
            // out.
            if (!point.measuredAt.trimmed().isEmpty())
                points.append(point);
        }
    }
    // One point per result set: if a set returns two rows for the code, only the first row read is
    // kept.
    points = withoutRepeats(points, [](const TrendPoint &point) { return point.resultSetId; });
    // Oldest first; equal times go by ascending result set id.
    std::sort(points.begin(), points.end(), [](const TrendPoint &a, const TrendPoint &b) {
        if (a.measuredAt.trimmed() != b.measuredAt.trimmed())
            return measuredBefore(a.measuredAt, b.measuredAt);
        return a.resultSetId < b.resultSetId;
    });
    return points;
}

} // namespace cbc
