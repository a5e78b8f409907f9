#pragma once

#include "analyzer/bounds.h"
#include "analyzer/referenceranges.h"

#include <QList>
#include <QString>
#include <functional>

namespace cbc {

// One stored result item: the catalogue texts of its position, the value as received and its flag.
struct ResultItem
{
    QString code;  // name
    QString name;  // name1
    QString value; // jiegou, untrimmed
    QString flag;  // fx: "↑", "↓" or null
    QString unit;  // danwei
    QString range; // fanwei
};

// A result set as the import stored it.
struct ResultSet
{
    qint64 id = 0;     // the result set's id in shuju; the items carry it as their hao
    QString recordNo;  // the case record's no, the row's hao
    QString sampleId;  // id2
    QString date;      // riqi
    QString rbc;
    QString plt;
    QString wbc;
    QList<ResultItem> items; // the 20 items in catalogue order
    QString controlLot;      // the control lot it is a run of, apart from any case record; empty for a patient's
    QString note;            // what the operator should know of how it was stored; mostly empty
};

// Where the import's completed sample went.
struct SampleDestination
{
    QString controlLot; // the lot number of the control lot it is a run of; empty: a patient sample
    QString note;       // for the operator; empty when there is nothing to say
};

// What the import needs of the database. Every call throws cbc::Error with the database's text.
class ResultStore
{
public:
    virtual ~ResultStore() = default;

    // The reference-range rows with their parameter codes, in their stored order.
    virtual QList<ParameterBound> boundRows() = 0;
    // The ranges by sex and age, in their stored order; a store without them has none.
    virtual QList<ReferenceRange> referenceRanges() { return {}; }
    // The sex and age of case record recordNo as they stand now; empty when unknown.
    virtual Patient patientOf(const QString &recordNo)
    {
        (void)recordNo;
        return {};
    }
    // A new result set under case record recordNo; returns its id.
    virtual qint64 insertResultSet(const QString &recordNo, const QString &rbc, const QString &plt,
                                      const QString &wbc) = 0;
    // As insertResultSet, and beforeCommit runs with the new id before the row is committed: what it
    // puts on the disk is there before the row can be. When it or the commit throws, no row is left.
    // The default suits a store that commits nothing.
    virtual qint64 insertResultSetNoting(const QString &recordNo, const QString &rbc, const QString &plt,
                                         const QString &wbc, const std::function<void(qint64)> &beforeCommit)
    {
        const qint64 id = insertResultSet(recordNo, rbc, plt, wbc);
        beforeCommit(id);
        return id;
    }
    enum class Leftover { Missing, Removed, Stored };
    // The three histogram texts of a row; says whether it is the row being looked for.
    using RowTest = std::function<bool(const QString &rbc, const QString &plt, const QString &wbc)>;
    // After a crash: removes the result set when it has no items (its import never finished) and says
    // what it found. A row that isOurs does not recognise counts as missing: its id was taken by
    // another import after the crashed one's insert was rolled back. A store that outlives no process
    // has nothing to recover.
    virtual Leftover removeIfUnfinished(qint64 resultSetId, const RowTest &isOurs)
    {
        (void)resultSetId;
        (void)isOurs;
        return Leftover::Missing;
    }
    // Removes a result set the import created, and any items tied to it.
    virtual void removeResultSet(qint64 resultSetId) = 0;
    // Writes the sample id and date onto the row and appends the items tied to it: all or nothing.
    virtual void completeResultSet(qint64 resultSetId, const QString &sampleId, const QString &date,
                                   const QList<ResultItem> &items) = 0;
    // The import's completion: as completeResultSet, all or nothing, but a store that keeps control
    // lots stores a sample carrying a lot's sample number as a run of that lot instead of under the case
    // record. The default keeps every sample as a patient's.
    virtual SampleDestination completeSample(qint64 resultSetId, const QString &sampleId, const QString &date,
                                             const QList<ResultItem> &items)
    {
        completeResultSet(resultSetId, sampleId, date, items);
        return {};
    }
};

} // namespace cbc
