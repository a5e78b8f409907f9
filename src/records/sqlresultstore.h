#pragma once

#include "analyzer/resultstore.h"

namespace cbc {

class TDataModule4;

// The import's store over the data store's connection: histogram rows in shuju, result items in
// bl_suju, bounds from the ranges dataset.
class SqlResultStore : public ResultStore
{
public:
    explicit SqlResultStore(TDataModule4 &dataModule);

    QList<BoundRow> boundRows() override;
    qint64 insertHistogramRow(const QString &recordNo, const QString &rbc, const QString &plt,
                              const QString &wbc) override;
    void removeHistogramRow(qint64 rowId) override;
    void completeResultSet(qint64 rowId, const QString &sampleId, const QString &date,
                           const QList<ResultItem> &items) override;

private:
    TDataModule4 &m_dataModule;
};

} // namespace cbc
