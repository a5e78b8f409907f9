#pragma once

#include "analyzer/resultstore.h"

namespace cbc {

class DataStore;

// The import's store over the data store's connection: result sets in shuju, result items in
// bl_suju, bounds from the ranges dataset.
class SqlResultStore : public ResultStore
{
public:
    explicit SqlResultStore(DataStore &dataStore);

    QList<BoundRow> boundRows() override;
    qint64 insertResultSet(const QString &recordNo, const QString &rbc, const QString &plt,
                              const QString &wbc) override;
    qint64 insertResultSetNoting(const QString &recordNo, const QString &rbc, const QString &plt, const QString &wbc,
                                 const std::function<void(qint64)> &beforeCommit) override;
    Leftover removeIfUnfinished(qint64 resultSetId, const RowTest &isOurs) override;
    void removeResultSet(qint64 resultSetId) override;
    void completeResultSet(qint64 resultSetId, const QString &sampleId, const QString &date,
                           const QList<ResultItem> &items) override;

private:
    DataStore &m_dataStore;
};

} // namespace cbc
