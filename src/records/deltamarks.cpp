/*
 * Finds the items of a result set whose values moved beyond the delta table against the patient's
 * previous result set. deltaFindingsOf looks up the limits, the patient scope, the previous result
 * and the current set in turn, and returns an empty map as soon as any one of them is missing.
 * DeltaMarks holds those findings for the listed items. The dataset's reset and row-update signals
 * only mark the findings stale, and they are worked out again on the next note() call.
 */
#include "records/deltamarks.h"

#include "common/error.h"
#include "db/dataset.h"
#include "db/tables.h"
#include "records/deltalimits.h"
#include "records/patienthistory.h"
#include "records/resultsets.h"

using namespace Qt::StringLiterals;

namespace cbc {

QHash<QString, DeltaFinding> deltaFindingsOf(Database &db, qint64 resultSetId, const QStringList &takenRecords)
{
    const QList<DeltaLimit> limits = DeltaLimitRepository(db).all();
    // With an empty table no patient lookup is made at all.
    if (limits.isEmpty())
        return {};
    PatientHistory history(db);
    const std::optional<PatientScope> scope = history.scopeOf(resultSetId, takenRecords);
    if (!scope)
        return {};
    const std::optional<PreviousResult> previous = history.previousResult(*scope);
    if (!previous)
        return {};
    const std::optional<ResultSet> current = ResultSetRepository(db).resultSet(resultSetId);
    if (!current)
        return {};
    QHash<QString, DeltaFinding> findings;
    for (const ResultItem &item : current->items) {
        const QString code = item.code.trimmed();
        const auto before = previous->values.constFind(code);
        // An item whose code the previous result lacks has nothing to compare against and is
        // skipped.
        if (before == previous->values.cend())
            continue;
        // Each value goes in with the date of its own set: the current value with the current
        // set's date, the earlier one with the previous set's measuredAt.
        if (const std::optional<DeltaFinding> finding =
                deltaFinding(limits, code, {item.value, current->date}, {*before, previous->set.measuredAt}))
            findings.insert(code, *finding);
    }
    return findings;
}

DeltaMarks::DeltaMarks(Database &db, Dataset &items, QObject *parent)
    : QObject(parent)
    , m_db(db)
    , m_items(items)
{
    // The signals only set the flag, so several updates in a row cost a single recompute when the
    // list is next painted.
    const auto markStale = [this] { m_stale = true; };
    connect(&m_items, &Dataset::rowsReset, this, markStale);
    connect(&m_items, &Dataset::rowUpdated, this, markStale);
}

QString DeltaMarks::note(int row, const QString &field) const
{
    // Only the flag cell can carry a note; other cells return before the stale check and so never
    // start a query.
    if (field != tables::ResultItem::flag)
        return {};
    if (m_stale)
        refresh();
    // The row's code is trimmed to match the trimmed codes deltaFindingsOf uses as keys.
    const auto finding = m_findings.constFind(m_items.valueAt(row, tables::ResultItem::code).toString().trimmed());
    return finding == m_findings.cend() ? QString() : deltaNote(*finding);
}

void DeltaMarks::refresh() const
{
    // The flag is cleared first, so an empty or failed refresh is not tried again until the next
    // signal.
    m_stale = false;
    m_findings.clear();
    if (!m_items.isOpen() || m_items.rowCount() == 0)
        return;
    bool isKey = false;
    // The first row's result set stands for the whole list. A key that is not a number leaves
    // isKey false, and then no item is marked.
    const qint64 resultSetId = m_items.valueAt(0, tables::ResultItem::resultSet).toString().toLongLong(&isKey);
    if (!isKey)
        return;
    try {
        // No taken records are passed, so the default empty list is used. On an Error m_findings
        // stays empty, which was cleared above.
        m_findings = deltaFindingsOf(m_db, resultSetId);
    } catch (const Error &) {
        // The marks are a hint while painting: a database fault shows when the operator acts next.
    }
}

} // namespace cbc
