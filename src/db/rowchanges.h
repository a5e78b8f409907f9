#pragma once

#include <QSqlRecord>
#include <QString>

namespace cbc {

// Where a dataset reports each row it stores or deletes, inside the statement's own transaction; the
// change history is one (see records/changehistory.h).
class RowChangeLog
{
public:
    virtual ~RowChangeLog() = default;
    virtual void recordInsert(const QString &table, const QString &keyField, const QSqlRecord &row) const = 0;
    // The fields whose text differs between the two records.
    virtual void recordUpdate(const QString &table, const QString &keyField, const QSqlRecord &before,
                              const QSqlRecord &after) const = 0;
    virtual void recordDeletion(const QString &table, const QString &keyField, const QSqlRecord &row) const = 0;
};

} // namespace cbc
