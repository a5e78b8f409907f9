#include "records/recordediting.h"

#include "common/error.h"
#include "records/datastore.h"
#include "records/resultsetlists.h"
#include "db/sqlexec.h"

using namespace Qt::StringLiterals;

namespace cbc {

namespace {

// Posts the current row of a list. A new row begun on a list without rows holds nothing the
// operator meant to keep (an item or result set tied to no case record): it is dropped.
void postCurrentRow(Dataset &dataset)
{
    if (dataset.state() == Dataset::State::Insert) {
        dataset.cancel();
        return;
    }
    if (dataset.isOpen() && dataset.isEmpty())
        return;
    dataset.edit();
    dataset.post();
}

} // namespace

RecordEditing::RecordEditing(DataStore &store, QObject *parent)
    : QObject(parent)
    , m_store(store)
{
}

void RecordEditing::search(const CaseSearch &search)
{
    Dataset &cases = m_store.caseRecords();
    applyCaseSearch(cases, search);
    cases.open();
}

void RecordEditing::caseRecordClicked()
{
    listResultSetsOfCurrentCase(m_store);
    listItemsOfCurrentResultSet(m_store);
}

void RecordEditing::resultSetClicked()
{
    listItemsOfCurrentResultSet(m_store);
}

void RecordEditing::newCaseRecord(const QDate &today)
{
    setCanCreate(false);
    Dataset &cases = m_store.caseRecords();
    cases.insert();
    cases.setValue(u"date"_s, today);
    cases.post();
}

void RecordEditing::save(const QDate &today)
{
    Dataset &cases = m_store.caseRecords();
    // Nothing typed on a list without rows: nothing to store.
    if (cases.isEditing() || !cases.isOpen() || !cases.isEmpty()) {
        cases.edit();
        if (cases.state() == Dataset::State::Insert) {
            // Details typed on a list without rows: a record without a date would never be found.
            cases.takeViewTexts();
            if (cases.text(u"date"_s).isEmpty())
                cases.setValue(u"date"_s, today);
        }
        cases.post();
    }
    setCanCreate(true);
    // The current result set and result item; a failure here never reaches the operator.
    try {
        postCurrentRow(m_store.resultSets());
        postCurrentRow(m_store.resultItems());
    } catch (const Error &) {
    }
}

void RecordEditing::deleteCaseRecord()
{
    m_store.caseRecords().remove();
}

void RecordEditing::changeDate(const QDate &day)
{
    Dataset &cases = m_store.caseRecords();
    cases.edit();
    cases.setValue(u"date"_s, day);
    cases.post();
    cases.edit();
}

void RecordEditing::deleteResultSet()
{
    Dataset &sets = m_store.resultSets();
    Dataset &items = m_store.resultItems();
    const QString id = sets.isOpen() ? sets.text(u"id"_s) : QString();
    Transaction transaction(m_store.database());
    m_store.history().recordDeletionOfRowsWhere(u"bl_suju"_s, u"ID"_s, u"hao"_s, id);
    items.close();
    items.setStatement(u"DELETE  from bl_suju where hao=:hao"_s);
    items.setParameter(u"hao"_s, id);
    items.execute();
    sets.remove();
    transaction.commit();
}

void RecordEditing::saveResultItem()
{
    postCurrentRow(m_store.resultItems());
}

void RecordEditing::setCanCreate(bool enabled)
{
    if (m_canCreate == enabled)
        return;
    m_canCreate = enabled;
    emit canCreateCaseRecordChanged(enabled);
}

} // namespace cbc
