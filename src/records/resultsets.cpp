/*
 * Reads and writes result sets and their items with SQL through Database's handle. A set refers to
 * its case record, and an item to its set, by key text, so every lookup binds asKeyText rather
 * than the number. A set is created by insert with only its case record and three counts. complete
 * then stamps its date, sample id, storer and critical mark and adds the items in one transaction.
 * remove deletes the items, then the set, optionally logging both first. Reads return items in key
 * order.
 */
#include "records/resultsets.h"

#include "common/error.h"
#include "db/schema.h"
#include "db/sqlexec.h"
#include "db/tables.h"
#include "analyzer/referenceranges.h"
#include "records/changehistory.h"
#include "records/criticalvalues.h"
#include "records/database.h"

#include <QSqlRecord>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace cbc {

namespace {

namespace Set = tables::ResultSet;
namespace Item = tables::ResultItem;
namespace Case = tables::CaseRecord;

QString q(const QString &identifier)
{
    return Schema::quote(identifier);
}

// A text that is null in the database when it holds nothing (a flag that was not set).
QVariant nullableText(const QString &text)
{
    return text.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(text);
}

// A text that is stored as text even when empty: a missing value is an empty value, not an unknown one.
QVariant text(const QString &value)
{
    // Only a null QString is replaced, because an empty one is already stored as empty text; so
    // this never writes NULL.
    return value.isNull() ? QVariant(QString(u""_s)) : QVariant(value);
}

// The items carry their result set's id, and a result set its case record's no, as text.
QString asKeyText(qint64 key)
{
    return QString::number(key);
}

// The item columns, in the order itemOf reads them.
QString itemColumns(const QString &prefix = {})
{
    // The prefix qualifies each quoted column, as valuesOf does with the item table's alias.
    QStringList columns;
    for (const QString &column : {Item::code, Item::name, Item::value, Item::flag, Item::unit, Item::range})
        columns << prefix + q(column);
    return columns.join(u", "_s);
}

ResultItem itemOf(const QSqlQuery &row, int first)
{
    // first is the index of the code column, and the next five follow in itemColumns order, so the
    // two must change together.
    return {row.value(first).toString(),     row.value(first + 1).toString(), row.value(first + 2).toString(),
            row.value(first + 3).toString(), row.value(first + 4).toString(), row.value(first + 5).toString()};
}

} // namespace

ResultSetRepository::ResultSetRepository(Database &db)
    : m_db(db)
{
}

std::optional<ResultSet> ResultSetRepository::resultSet(qint64 id) const
{
    QSqlQuery row = execSql(m_db.handle(),
                            u"SELECT %1, %2, %3, %4, %5, %6 FROM %7 WHERE %8 = :id"_s.arg(
                                q(Set::caseRecord), q(Set::sampleId), q(Set::date), q(Set::rbc), q(Set::plt),
                                q(Set::wbc), q(Set::table), q(Set::key)),
                            {{u":id"_s, id}});
    if (!nextRow(row))
        return std::nullopt;
    // The three trailing members start empty; items is filled from the second query.
    ResultSet set{id,
                  row.value(0).toString(),
                  row.value(1).toString(),
                  row.value(2).toString(),
                  row.value(3).toString(),
                  row.value(4).toString(),
                  row.value(5).toString(),
                  {},
                  {},
                  {}};
    // Finishing releases the first query's result before the second statement runs on the same
    // handle.
    row.finish();
    QSqlQuery items = execSql(m_db.handle(),
                              u"SELECT %1 FROM %2 WHERE %3 = :set ORDER BY %4"_s.arg(
                                  itemColumns(), q(Item::table), q(Item::resultSet), q(Item::key)),
                              {{u":set"_s, asKeyText(id)}});
    while (nextRow(items))
        set.items.append(itemOf(items, 0));
    return set;
}

std::optional<QString> ResultSetRepository::recordOf(qint64 id) const
{
    QSqlQuery row = execSql(m_db.handle(), u"SELECT %1 FROM %2 WHERE %3 = :id"_s.arg(q(Set::caseRecord), q(Set::table), q(Set::key)),
                            {{u":id"_s, id}});
    if (!nextRow(row))
        return std::nullopt;
    // A set held apart by holdApartFromCaseRecords has a NULL case record, so this returns an
    // empty string rather than nullopt.
    return row.value(0).toString();
}

QList<ResultSetSummary> ResultSetRepository::ofCaseRecord(qint64 recordNo) const
{
    QSqlQuery rows = execSql(m_db.handle(),
                             u"SELECT %1, %2, %3 FROM %4 WHERE %5 = :record ORDER BY %1"_s.arg(
                                 q(Set::key), q(Set::sampleId), q(Set::date), q(Set::table), q(Set::caseRecord)),
                             {{u":record"_s, asKeyText(recordNo)}});
    QList<ResultSetSummary> sets;
    // The record number is rebuilt from the argument, not read back from the row.
    while (nextRow(rows))
        sets.append({rows.value(0).toLongLong(), QString::number(recordNo), rows.value(1).toString(), rows.value(2).toString()});
    return sets;
}

namespace {

// "2026-12-01 10:30:15" -> "2026-12-01": the analyzer writes the day first.
QString dayPart(const QString &measuredAt)
{
    return measuredAt.trimmed().section(u' ', 0, 0);
}

} // namespace

QList<ResultSetSummary> ResultSetRepository::sameSampleElsewhere(qint64 id) const
{
    const std::optional<ResultSet> set = resultSet(id);
    // A set without a sample id cannot clash, so a blank sample id gives an empty list.
    if (!set || set->sampleId.trimmed().isEmpty())
        return {};
    // Candidates share the sample id but belong to another case record. Sets with a NULL case
    // record are excluded too, since NULL <> :record is not true.
    QSqlQuery rows = execSql(m_db.handle(),
                             u"SELECT %1, %2, %3, %4 FROM %5 WHERE %3 = :sample AND %2 <> :record AND %1 <> :id ORDER BY %1"_s.arg(
                                 q(Set::key), q(Set::caseRecord), q(Set::sampleId), q(Set::date), q(Set::table)),
                             {{u":sample"_s, set->sampleId}, {u":record"_s, set->recordNo}, {u":id"_s, id}});
    QList<ResultSetSummary> clashes;
    while (nextRow(rows)) {
        const QString measuredAt = rows.value(3).toString();
        // Only sets measured on the same day count. For example, two sets measured on one day at
        // different times clash, while one measured the next day does not. A date without a space
        // is compared whole.
        if (dayPart(measuredAt) == dayPart(set->date))
            clashes.append({rows.value(0).toLongLong(), rows.value(1).toString(), rows.value(2).toString(), measuredAt});
    }
    return clashes;
}

QList<StoredRow> ResultSetRepository::itemRows(qint64 resultSetId) const
{
    QSqlQuery rows = execSql(m_db.handle(),
                             u"SELECT * FROM %1 WHERE %2 = :set ORDER BY %3"_s.arg(q(Item::table), q(Item::resultSet),
                                                                                  q(Item::key)),
                             {{u":set"_s, asKeyText(resultSetId)}});
    QList<StoredRow> items;
    while (nextRow(rows))
        items.append(storedRowOf(rows));
    return items;
}

QList<ParameterValue> ResultSetRepository::valuesOf(const QString &code, const QDate &from, const QDate &to) const
{
    // The keys are compared as text, the form in which a result set names its case record and an item
    // its result set.
    const QString statement =
        u"SELECT s.%1, i.%2, c.%3, c.%4, %5 FROM %6 i JOIN %7 s ON i.%8 = CAST(s.%1 AS TEXT) "
        "JOIN %9 c ON s.%10 = CAST(c.%3 AS TEXT) WHERE i.%11 = :code AND c.%4 >= :from AND c.%4 < :after "
        "ORDER BY c.%4, s.%1, i.%2"_s.arg(q(Set::key), q(Item::key), q(Case::key), q(Case::date),
                                         itemColumns(u"i."_s), q(Item::table), q(Set::table), q(Item::resultSet),
                                         q(Case::table), q(Set::caseRecord), q(Item::code));
    // The end is bound as the day after to and tested with <, so records dated at any time on day
    // to are included, while from uses >=.
    QSqlQuery rows = execSql(m_db.handle(), statement,
                             {{u":code"_s, code}, {u":from"_s, from}, {u":after"_s, to.addDays(1)}});
    QList<ParameterValue> values;
    while (nextRow(rows)) {
        // Only the first ten characters are parsed as an ISO date, so a stored date with a time
        // part still reads; anything else gives an invalid QDate.
        values.append({rows.value(0).toLongLong(), rows.value(1).toLongLong(), rows.value(2).toString(),
                       QDate::fromString(rows.value(3).toString().left(10), Qt::ISODate), itemOf(rows, 4)});
    }
    return values;
}

qint64 ResultSetRepository::insert(const QString &recordNo, const QString &rbc, const QString &plt, const QString &wbc)
{
    // RETURNING gives back the key the database assigned; the counts go in as text, which is empty
    // for a null QString.
    return execSqlReturning(m_db.handle(),
                            u"INSERT INTO %1 (%2, %3, %4, %5) VALUES (:hao, :rbc, :plt, :wbc) RETURNING %6"_s.arg(
                                q(Set::table), q(Set::caseRecord), q(Set::rbc), q(Set::plt), q(Set::wbc), q(Set::key)),
                            {{u":hao"_s, text(recordNo)}, {u":rbc"_s, text(rbc)}, {u":plt"_s, text(plt)}, {u":wbc"_s, text(wbc)}})
        .toLongLong();
}

void ResultSetRepository::complete(qint64 id, const QString &sampleId, const QString &date,
                                   const QList<ResultItem> &items, const QString &storedBy)
{
    QSqlDatabase db = m_db.handle();
    Transaction transaction(db);
    // Any one item with a critical flag marks the set as waiting; with none, the mark is NULL.
    const bool critical = std::any_of(items.cbegin(), items.cend(), [](const ResultItem &item) { return isCriticalFlag(item.flag); });
    const QSqlQuery update = execSql(
        db, u"UPDATE %1 SET %2 = :riqi, %3 = :id2, %4 = :by, %5 = :critical WHERE %6 = :id"_s.arg(
                q(Set::table), q(Set::date), q(Set::sampleId), q(Set::storedBy), q(Set::critical), q(Set::key)),
        {{u":riqi"_s, text(date)},
         {u":id2"_s, text(sampleId)},
         {u":by"_s, nullableText(storedBy)},
         {u":critical"_s, nullableText(critical ? criticalWaitingText() : QString())},
         {u":id"_s, id}});
    // The operator may have deleted the result set meanwhile: then there is nothing to complete.
    if (update.numRowsAffected() != 1)
        throw Error(u"结果记录 %1 已不存在"_s.arg(id));
    const QString insert =
        u"INSERT INTO %1 (%2, %3, %4, %5, %6, %7, %8) VALUES (:hao, :name, :name1, :jiegou, :fx, :danwei, :fanwei)"_s
            .arg(q(Item::table), q(Item::resultSet), q(Item::code), q(Item::name), q(Item::value), q(Item::flag),
                 q(Item::unit), q(Item::range));
    const QString hao = asKeyText(id);
    for (const ResultItem &item : items) {
        // Each item is tied to the set by key text. Only the flag may be NULL; every other column
        // gets at least empty text.
        execSql(db, insert,
                {{u":hao"_s, hao},
                 {u":name"_s, text(item.code)},
                 {u":name1"_s, text(item.name)},
                 {u":jiegou"_s, text(item.value)},
                 {u":fx"_s, nullableText(item.flag)},
                 {u":danwei"_s, text(item.unit)},
                 {u":fanwei"_s, text(item.range)}});
    }
    transaction.commit();
}

void ResultSetRepository::holdApartFromCaseRecords(qint64 id)
{
    // Clearing the case record link keeps the set out of ofCaseRecord and sameSampleElsewhere,
    // while its items stay stored.
    execSql(m_db.handle(), u"UPDATE %1 SET %2 = NULL WHERE %3 = :id"_s.arg(q(Set::table), q(Set::caseRecord), q(Set::key)),
            {{u":id"_s, id}});
}

void ResultSetRepository::markMeasuredOutOfControl(qint64 id)
{
    // Nothing here clears the mark. measuredOutOfControl reads any non-zero value as marked and a
    // missing row as not marked.
    execSql(m_db.handle(), u"UPDATE %1 SET %2 = 1 WHERE %3 = :id"_s.arg(q(Set::table), q(Set::qcOutOfControl), q(Set::key)),
            {{u":id"_s, id}});
}

bool ResultSetRepository::measuredOutOfControl(qint64 id) const
{
    QSqlQuery row = execSql(m_db.handle(), u"SELECT %1 FROM %2 WHERE %3 = :id"_s.arg(q(Set::qcOutOfControl), q(Set::table), q(Set::key)),
                            {{u":id"_s, id}});
    return nextRow(row) && row.value(0).toInt() != 0;
}

void ResultSetRepository::remove(qint64 id, const ChangeHistory *history)
{
    QSqlDatabase db = m_db.handle();
    Transaction transaction(db);
    const QString setKey = asKeyText(id);
    // History rows are recorded before each delete, while the rows still exist. Without a history
    // object nothing is logged, but the rows are still deleted.
    if (history)
        history->recordDeletionOfRowsWhere(Item::table, Item::key, Item::resultSet, setKey);
    // Items are removed by the set's key text, and the set itself by its numeric key.
    execSql(db, u"DELETE FROM %1 WHERE %2 = :hao"_s.arg(q(Item::table), q(Item::resultSet)), {{u":hao"_s, setKey}});
    if (history)
        history->recordDeletionOfRowsWhere(Set::table, Set::key, Set::key, setKey);
    execSql(db, u"DELETE FROM %1 WHERE %2 = :id"_s.arg(q(Set::table), q(Set::key)), {{u":id"_s, id}});
    transaction.commit();
}

} // namespace cbc
