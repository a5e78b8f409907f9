#pragma once

#include "analyzer/resultstore.h"
#include "records/caserecords.h"
#include "records/patientranges.h"
#include "records/ranges.h"
#include "records/resultsets.h"

namespace cbc {

class Database;

// The import's store over the records' database: result sets and their items through the result-set
// repository, bounds through the range repository. Each write waits only briefly for another
// connection's lock, so the import tries again at a later tick rather than freeze the window.
class SqlResultStore : public ResultStore
{
public:
    // storingUser names the user signed in when a result set is stored; none: nobody is named.
    explicit SqlResultStore(Database &db, std::function<QString()> storingUser = {});

    QList<ParameterBound> boundRows() override;
    QList<ReferenceRange> referenceRanges() override;
    Patient patientOf(const QString &recordNo) override;
    qint64 insertResultSet(const QString &recordNo, const QString &rbc, const QString &plt,
                              const QString &wbc) override;
    qint64 insertResultSetNoting(const QString &recordNo, const QString &rbc, const QString &plt, const QString &wbc,
                                 const std::function<void(qint64)> &beforeCommit) override;
    Leftover removeIfUnfinished(qint64 resultSetId, const RowTest &isOurs) override;
    void removeResultSet(qint64 resultSetId) override;
    void completeResultSet(qint64 resultSetId, const QString &sampleId, const QString &date,
                           const QList<ResultItem> &items) override;
    // A sample carrying the sample number of a control lot in use today is stored as a run of that lot,
    // apart from every case record. A patient sample stored while a control rejection stands is marked.
    SampleDestination completeSample(qint64 resultSetId, const QString &sampleId, const QString &date,
                                     const QList<ResultItem> &items) override;

private:
    Database &m_db;
    ResultSetRepository m_resultSets;
    RangeRepository m_ranges;
    PatientRangeRepository m_patientRanges;
    CaseRecordRepository m_caseRecords;
    std::function<QString()> m_storingUser;
};

} // namespace cbc
