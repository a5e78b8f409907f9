/*
 * Reads and mends the result sets and the reference-range table of one SQLite file, each function
 * through its own ScopedSqliteConnection that closes as it returns. Result sets without items are
 * found with a correlated NOT EXISTS on the item table, which stores a set's key as text, so the
 * key is cast to TEXT before comparing.
 */
#include "db/sqlitecontent.h"

#include "db/schema.h"
#include "db/sqlexec.h"
#include "db/sqlitefile.h"
#include "db/tables.h"

#include <QSqlQuery>
#include <cmath>

using namespace Qt::StringLiterals;

namespace cbc {

namespace {

namespace Set = tables::ResultSet;
namespace Item = tables::ResultItem;
namespace Range = tables::Range;

// "NOT EXISTS (items of the result set s)"
QString withoutItemsCondition(const QString &resultSet)
{
    // %3 is the outer query's alias or table name, so one condition serves the SELECT (alias s)
    // and the DELETE (the table itself). Example: for set key 12, item rows with hao '12' count as
    // its items.
    return u"NOT EXISTS (SELECT 1 FROM %1 b WHERE b.%2 = CAST(%3.%4 AS TEXT))"_s.arg(Item::table, Item::resultSet,
                                                                                     resultSet, Set::key);
}

bool isNumber(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(value);
}

} // namespace

QList<qint64> resultSetsWithoutItems(const QString &file)
{
    ScopedSqliteConnection connection(file);
    QSqlQuery query = execSql(connection.database(), u"SELECT s.%1 FROM %2 s WHERE %3 ORDER BY s.%1"_s.arg(
                                                         Set::key, Set::table, withoutItemsCondition(u"s"_s)));
    QList<qint64> ids;
    while (nextRow(query))
        ids << query.value(0).toLongLong();
    return ids;
}

void removeUnfinishedResultSets(const QString &file)
{
    // Read-write, unlike the reading functions here, which open with the default read-only access.
    ScopedSqliteConnection connection(file, ScopedSqliteConnection::Access::ReadWrite);
    // A set is removed only when all three hold; one with items but no sample id is kept.
    execSql(connection.database(), u"DELETE FROM %1 WHERE %2 IS NULL AND %3 IS NULL AND %4"_s.arg(
                                       Set::table, Set::sampleId, Set::date, withoutItemsCondition(Set::table)));
}

QString rangeRowsProblem(const QString &file)
{
    ScopedSqliteConnection connection(file);
    QSqlQuery query = execSql(connection.database(),
                              u"SELECT %1, %2, %3 FROM %4 ORDER BY %5"_s.arg(Range::code, Range::lower,
                                                                           Schema::quote(Range::upper), Range::table,
                                                                           Range::key));
    int rows = 0;
    QString problem;
    while (nextRow(query)) {
        ++rows;
        const QString lower = query.value(1).toString();
        const QString upper = query.value(2).toString();
        // Only the first bad row is named, while later rows are still counted. Example: row 3 with
        // lower '4.0' and upper 'x' gives a message naming row 3, its code, '4.0' and 'x'.
        if (problem.isEmpty() && (!isNumber(lower) || !isNumber(upper)))
            problem = u"参考范围表 %1 第 %2 行（%3）的上下限不是数字：%4 - %5"_s.arg(Range::table).arg(rows).arg(
                query.value(0).toString(), lower, upper);
    }
    // The count is checked after all rows are read, and its message wins over a bad bound.
    if (rows != kRangeRows)
        return u"参考范围表 %1 有 %2 行，应为 %3 行"_s.arg(Range::table).arg(rows).arg(kRangeRows);
    return problem;
}

} // namespace cbc
