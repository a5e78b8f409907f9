#include "records/recordediting.h"

#include "common/error.h"
#include "records/caserecords.h"
#include "records/datastore.h"
#include "records/rejudging.h"
#include "records/resultsetlists.h"
#include "records/resultsets.h"
#include "records/review.h"
#include "db/tables.h"

#include <algorithm>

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
    // Every search bounds the examination day: listed in the order its index gives, by position.
    cases.setListOrder(tables::CaseRecord::date);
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
    cases.setValue(tables::CaseRecord::date, today);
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
            if (cases.text(tables::CaseRecord::date).isEmpty())
                cases.setValue(tables::CaseRecord::date, today);
        }
        cases.post();
    }
    setCanCreate(true);
    // The current result set and result item; a failure here never reaches the operator.
    try {
        postCurrentRow(m_store.resultSets());
        postCurrentRow(m_store.resultItems());
        m_store.resultSets().refreshCurrentRow();
    } catch (const Error &) {
    }
}

namespace {

qint64 currentCaseKey(DataStore &store)
{
    const Dataset &cases = store.caseRecords();
    return cases.isOpen() && !cases.isEmpty() ? cases.value(tables::CaseRecord::key).toLongLong() : 0;
}

} // namespace

bool RecordEditing::saveChangedPatientOfResults(const QDate &today)
{
    const qint64 key = currentCaseKey(m_store);
    CaseRecordRepository records(m_store.db());
    const std::optional<CaseRecordSummary> before = key ? records.summary(key) : std::nullopt;
    save(today);
    if (!before)
        return false;
    const std::optional<CaseRecordSummary> after = records.summary(key);
    if (!after || (after->sex == before->sex && after->age == before->age))
        return false;
    return !ResultSetRepository(m_store.db()).ofCaseRecord(key).isEmpty();
}

int RecordEditing::rejudgeCurrentCaseRecord()
{
    const qint64 key = currentCaseKey(m_store);
    if (!key)
        return 0;
    const int changed = rejudgeCaseRecord(m_store.db(), key, m_store.history());
    caseRecordClicked();
    return changed;
}

void RecordEditing::deleteCaseRecord()
{
    m_store.caseRecords().remove();
}

void RecordEditing::changeDate(const QDate &day)
{
    Dataset &cases = m_store.caseRecords();
    cases.edit();
    cases.setValue(tables::CaseRecord::date, day);
    cases.post();
    cases.edit();
}

void RecordEditing::deleteResultSet()
{
    Dataset &sets = m_store.resultSets();
    m_store.resultItems().close();
    // A new row not yet stored: nothing to delete but the row begun.
    if (sets.state() == Dataset::State::Insert) {
        sets.cancel();
        return;
    }
    if (!sets.isOpen())
        throw Error(u"没有可删除的记录"_s);
    sets.cancel();
    sets.fetchAll();
    if (sets.isEmpty())
        throw Error(u"没有可删除的记录"_s);
    const int row = sets.currentRow();
    ResultSetRepository(m_store.db()).remove(sets.value(tables::ResultSet::key).toLongLong(), &m_store.history());
    // The list read anew without the deleted row, the row after it current as before.
    sets.close();
    sets.open(Dataset::Rows::Few);
    sets.fetchAll();
    if (!sets.isEmpty())
        sets.moveTo(std::min(row, sets.rowCount() - 1));
}

QString RecordEditing::deleteResultSetQuestion() const
{
    const Dataset &sets = m_store.resultSets();
    if (!sets.isOpen() || sets.isEmpty() || sets.state() == Dataset::State::Insert)
        throw Error(u"没有可删除的记录"_s);
    const Dataset &cases = m_store.caseRecords();
    const QString name = cases.isOpen() && !cases.isEmpty() ? cases.text(tables::CaseRecord::name).trimmed() : QString();
    const QString sample = sets.text(tables::ResultSet::sampleId).trimmed();
    return u"删除病人 %1 的检验结果（样本号 %2）吗？删除后无法恢复。"_s.arg(name.isEmpty() ? u"（无姓名）"_s : name,
                                                                 sample.isEmpty() ? u"（无）"_s : sample);
}

bool RecordEditing::caseRecordHasUnsavedChanges()
{
    Dataset &cases = m_store.caseRecords();
    if (!cases.isOpen())
        return false;
    cases.takeViewTexts();
    return cases.isEditing() && !cases.changedFields().isEmpty();
}

void RecordEditing::discardCaseRecordChanges()
{
    Dataset &cases = m_store.caseRecords();
    if (cases.isEditing())
        cases.cancel();
}

void RecordEditing::saveResultItem()
{
    postCurrentRow(m_store.resultItems());
    m_store.resultSets().refreshCurrentRow();
}

void RecordEditing::reviewResultSet()
{
    Dataset &sets = m_store.resultSets();
    if (!sets.isOpen() || sets.isEmpty())
        throw Error(u"请选择结果记录"_s);
    ReviewRepository(m_store.db()).review(sets.value(u"id"_s).toLongLong(), m_store.currentUser(), m_store.history());
    sets.refreshCurrentRow();
}

void RecordEditing::setCanCreate(bool enabled)
{
    if (m_canCreate == enabled)
        return;
    m_canCreate = enabled;
    emit canCreateCaseRecordChanged(enabled);
}

} // namespace cbc
