/*
 * Stores imported result sets in the records database and reads the bounds, reference ranges and
 * patient details that the import needs. Every repository is built over the same Database. Several
 * writes hold a ShortLockWait and run inside a Transaction, so that a result set and the steps
 * tied to it are committed together. insertResultSetNoting hands the new id to its caller before
 * the commit. removeIfUnfinished deletes only an empty row that the caller recognises as its own.
 * completeSample decides whether a sample is stored as a control run or as a patient sample.
 */
#include "records/sqlresultstore.h"

#include "db/lockwait.h"
#include "db/sqlexec.h"
#include "records/controllots.h"
#include "records/controlruns.h"
#include "records/database.h"
#include "records/outbox.h"

namespace cbc {

namespace {

// How long a statement of the import waits for another connection's lock: the import tries again at a
// later tick, so the window never freezes for long.
constexpr int kLockWaitMs = 200;

} // namespace

// Every repository shares db. An empty storingUser leaves every stored result set without a user
// name.
SqlResultStore::SqlResultStore(Database &db, std::function<QString()> storingUser)
    : m_db(db)
    , m_resultSets(db)
    , m_ranges(db)
    , m_patientRanges(db)
    , m_caseRecords(db)
    , m_storingUser(std::move(storingUser))
{
}

QList<ParameterBound> SqlResultStore::boundRows()
{
    return m_ranges.bounds();
}

QList<ReferenceRange> SqlResultStore::referenceRanges()
{
    return m_patientRanges.all();
}

Patient SqlResultStore::patientOf(const QString &recordNo)
{
    // A record number that is not an integer, such as "A12", skips the lookup. That case, and a
    // record that is not found, both give a default Patient.
    bool isNumber = false;
    const qint64 no = recordNo.toLongLong(&isNumber);
    const std::optional<CaseRecordSummary> record = isNumber ? m_caseRecords.summary(no) : std::nullopt;
    return record ? Patient{record->sex, record->age} : Patient{};
}

qint64 SqlResultStore::insertResultSet(const QString &recordNo, const QString &rbc, const QString &plt,
                                          const QString &wbc)
{
    // This insert has no transaction and no short lock wait of its own.
    return m_resultSets.insert(recordNo, rbc, plt, wbc);
}

qint64 SqlResultStore::insertResultSetNoting(const QString &recordNo, const QString &rbc, const QString &plt,
                                             const QString &wbc, const std::function<void(qint64)> &beforeCommit)
{
    // The wait guard lives for the whole call, so the insert and the commit each wait at most
    // kLockWaitMs for a lock.
    const ShortLockWait wait(m_db.handle(), kLockWaitMs);
    Transaction transaction(m_db.handle());
    const qint64 id = m_resultSets.insert(recordNo, rbc, plt, wbc);
    // Runs inside the open transaction, after the insert, so the caller can note the new id before
    // anything is committed.
    beforeCommit(id);
    transaction.commit();
    return id;
}

ResultStore::Leftover SqlResultStore::removeIfUnfinished(qint64 resultSetId, const RowTest &isOurs)
{
    // Uses no short lock wait, unlike the other writes here.
    Transaction transaction(m_db.handle());
    const std::optional<ResultSet> row = m_resultSets.resultSet(resultSetId);
    // A row that is gone, or whose rbc/plt/wbc the caller does not recognise, is left alone. The
    // transaction is not committed.
    if (!row || !isOurs(row->rbc, row->plt, row->wbc))
        return Leftover::Missing;
    // Items mean the row was already completed, so it is kept.
    if (!row->items.isEmpty())
        return Leftover::Stored;
    // The import's own row: its insert was never recorded in the history, nor is its removal.
    m_resultSets.remove(resultSetId, nullptr);
    // Commits only on this path, after the removal.
    transaction.commit();
    return Leftover::Removed;
}

void SqlResultStore::removeResultSet(qint64 resultSetId)
{
    const ShortLockWait wait(m_db.handle(), kLockWaitMs);
    // Removes the row without a transaction.
    m_resultSets.remove(resultSetId, nullptr);
}

void SqlResultStore::completeResultSet(qint64 resultSetId, const QString &sampleId, const QString &date,
                                       const QList<ResultItem> &items)
{
    const ShortLockWait wait(m_db.handle(), kLockWaitMs);
    Transaction transaction(m_db.handle());
    m_resultSets.complete(resultSetId, sampleId, date, items, m_storingUser ? m_storingUser() : QString());
    // Stored is released when results go out without review: queued with the items, or not at all.
    if (OutboxRepository outbox(m_db); outbox.releasesWithoutReview())
        outbox.queueRelease(resultSetId);
    // The completion and any queued release entry are committed together.
    transaction.commit();
}

} // namespace cbc

namespace cbc {

SampleDestination SqlResultStore::completeSample(qint64 resultSetId, const QString &sampleId, const QString &date,
                                                 const QList<ResultItem> &items)
{
    const ShortLockWait wait(m_db.handle(), kLockWaitMs);
    Transaction transaction(m_db.handle());
    // Read once, so the lot lookup by today's date and the run's timestamp agree.
    const QDateTime now = QDateTime::currentDateTime();
    const QString user = m_storingUser ? m_storingUser() : QString();
    // The lot is looked up before the result set is completed.
    const ControlLotRepository::SampleLot lot = ControlLotRepository(m_db).lotOfSample(sampleId, now.date());
    ControlRunRepository runs(m_db);
    m_resultSets.complete(resultSetId, sampleId, date, items, user);
    SampleDestination destination;
    // A usable lot turns the sample into a control run. It is held apart from case records, stored
    // as a run, and its lot is reported. When out of control, it also gets a note naming the lot,
    // the level and the broken rules.
    if (lot.usable) {
        m_resultSets.holdApartFromCaseRecords(resultSetId);
        const ControlRun run = runs.store(*lot.usable, resultSetId, now, user);
        destination.controlLot = lot.usable->lot;
        if (run.outOfControl)
            destination.note = QStringLiteral("质控 %1（水平 %2）失控：%3").arg(lot.usable->lot, lot.usable->level, run.rules);
    } else {
        // A patient sample is marked when a control rejection stands. It gets a note when its
        // sample number belongs to an expired lot.
        if (runs.rejectionStands())
            m_resultSets.markMeasuredOutOfControl(resultSetId);
        if (lot.expired)
            destination.note = QStringLiteral("样本号 %1 是质控品 %2（水平 %3）的样本号，该质控品已于 %4 过期，样本已按病人样本保存")
                                   .arg(sampleId.trimmed(), lot.expired->lot, lot.expired->level,
                                        lot.expired->expiry.toString(QStringLiteral("yyyy-MM-dd")));
    }
    transaction.commit();
    // A plain patient sample with no expired lot returns the destination as default-constructed.
    return destination;
}

} // namespace cbc
