/*
 * Reloads the result-set and result-item lists when the key of the current case record differs
 * from the one last followed, reacting to the case dataset's row, reset and state signals. Those
 * signals reach follow through followQuietly, which turns a thrown error into failed, while direct
 * callers get the exception. Either way followed is emitted.
 */
#include "records/recordfollower.h"

#include "common/error.h"
#include "db/tables.h"
#include "records/datastore.h"
#include "records/resultsetlists.h"

namespace cbc {

RecordFollower::RecordFollower(DataStore &store, QObject *parent)
    : QObject(parent)
    , m_store(store)
{
    const Dataset &cases = store.caseRecords();
    // currentRowChanged also fires when the current row's values change: follow() compares keys.
    connect(&cases, &Dataset::currentRowChanged, this, &RecordFollower::followQuietly);
    connect(&cases, &Dataset::rowsReset, this, &RecordFollower::followQuietly);
    connect(&cases, &Dataset::stateChanged, this, &RecordFollower::followQuietly);
}

QString RecordFollower::currentRecord() const
{
    const Dataset &cases = m_store.caseRecords();
    // A row being inserted has no stored key yet, so it counts as no record and both lists are
    // emptied.
    if (!cases.isOpen() || cases.isEmpty() || cases.state() == Dataset::State::Insert)
        return {};
    return cases.text(tables::CaseRecord::key);
}

void RecordFollower::follow()
{
    const QString record = currentRecord();
    // The lists are reloaded even for the same record when the result-set list was closed
    // elsewhere.
    if (record == m_followed && (record.isEmpty() || m_store.resultSets().isOpen()))
        return;
    m_followed = record;
    try {
        if (record.isEmpty()) {
            m_store.resultItems().close();
            m_store.resultSets().close();
        } else {
            listResultSetsOfCurrentCase(m_store);
            listItemsOfCurrentResultSet(m_store);
        }
    } catch (const Error &) {
        m_store.resultItems().close();
        m_store.resultSets().close();
        emit followed();
        throw;
    }
    emit followed();
}

void RecordFollower::followQuietly()
{
    try {
        follow();
    } catch (const Error &error) {
        emit failed(error.text());
    }
}

} // namespace cbc
