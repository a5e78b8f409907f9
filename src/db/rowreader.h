#pragma once

#include <QByteArray>
#include <QList>
#include <QSqlQuery>
#include <QSqlRecord>

namespace cbc {

// The rows of an opened statement, read as a list needs them.
class RowReader
{
public:
    virtual ~RowReader() = default;

    // The statement's columns, known from its opening on.
    const QSqlRecord &columns() const { return m_columns; }
    // Up to count further rows, packed (see packedrow.h); fewer only once the statement has no more,
    // and atEnd then tells so. Throws cbc::Error with the database's text when a row cannot be read.
    virtual QList<QByteArray> read(int count) = 0;
    bool atEnd() const { return m_atEnd; }

protected:
    QSqlRecord m_columns;
    bool m_atEnd = false;
};

// Rows stepped from a statement run on the connection itself (SQLite reads them from the file as
// they are asked for).
class StatementRows final : public RowReader
{
public:
    // Throws cbc::Error when the statement returns no rows.
    explicit StatementRows(QSqlQuery query);
    QList<QByteArray> read(int count) override;

private:
    QSqlQuery m_query;
};

} // namespace cbc
