/*
 * Reads the per-code bound table on each call. bounds returns every row's code, lower and upper
 * text ordered by key, and boundOf picks one code out of a fresh read through findBound.
 */
#include "records/ranges.h"

#include "db/schema.h"
#include "db/sqlexec.h"
#include "db/tables.h"
#include "records/database.h"

using namespace Qt::StringLiterals;

namespace cbc {

RangeRepository::RangeRepository(Database &db)
    : m_db(db)
{
}

QList<ParameterBound> RangeRepository::bounds() const
{
    namespace Range = tables::Range;
    QSqlQuery rows = execSql(m_db.handle(), u"SELECT %1, %2, %3 FROM %4 ORDER BY %5"_s.arg(
                                                Schema::quote(Range::code), Schema::quote(Range::lower),
                                                Schema::quote(Range::upper), Schema::quote(Range::table),
                                                Schema::quote(Range::key)));
    QList<ParameterBound> bounds;
    while (nextRow(rows))
        bounds.append({rows.value(0).toString(), rows.value(1).toString(), rows.value(2).toString()});
    return bounds;
}

std::optional<ParameterBound> RangeRepository::boundOf(const QString &code) const
{
    // Each call reads the whole table again; nothing is kept between calls.
    return findBound(bounds(), code);
}

} // namespace cbc
