/*
 * Reads the rows of an opened SELECT statement in batches, packing each row as it is stepped.
 */
#include "db/rowreader.h"

#include "common/error.h"
#include "db/packedrow.h"
#include "db/sqlerror.h"

#include <QSqlError>

using namespace Qt::StringLiterals;

namespace cbc {

StatementRows::StatementRows(QSqlQuery query)
    : m_query(std::move(query))
{
    if (!m_query.isSelect())
        throw Error(u"该语句不返回记录，不能打开：%1"_s.arg(m_query.lastQuery()));
    m_columns = m_query.record();
}

QList<QByteArray> StatementRows::read(int count)
{
    QList<QByteArray> rows;
    const int columns = m_columns.count();
    while (!m_atEnd && rows.size() < count) {
        if (m_query.next()) {
            rows.append(packedrow::fromQuery(m_query, columns));
            continue;
        }
        // next() returning false means either the end or a failure; atEnd is set before any throw,
        // so later reads return nothing, and finish releases the statement.
        m_atEnd = true;
        const QSqlError error = m_query.lastError();
        m_query.finish();
        if (error.isValid())
            throwSqlError(error);
    }
    return rows;
}

} // namespace cbc
