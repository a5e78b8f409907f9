/*
 * Judges stored result items again by the patient's current sex and age and the current reference
 * bounds and ranges. rejudgeCaseRecord loads these once, then walks each result set of the record
 * inside one transaction. It rewrites only items whose flag or range text differ, logs each
 * rewrite, then resets the set's critical mark. correctedFlag falls back to the stored range when
 * the code or the record cannot be found.
 */
#include "records/rejudging.h"

#include "analyzer/bounds.h"
#include "analyzer/catalogue.h"
#include "analyzer/flagging.h"
#include "analyzer/referenceranges.h"
#include "db/schema.h"
#include "db/sqlexec.h"
#include "db/tables.h"
#include "records/caserecords.h"
#include "records/criticalvalues.h"
#include "records/database.h"
#include "records/patientranges.h"
#include "records/ranges.h"
#include "records/resultsets.h"
#include "records/review.h"

#include <QSqlRecord>

using namespace Qt::StringLiterals;

namespace cbc {

namespace {

namespace Set = tables::ResultSet;
namespace Item = tables::ResultItem;

QString q(const QString &name)
{
    return Schema::quote(name);
}

int catalogueIndexOf(const QString &code)
{
    // Codes match ignoring surrounding spaces and letter case; the result is -1 when no catalogue
    // entry matches.
    for (int k = 0; k < kCatalogueSize; ++k)
        if (catalogue()[size_t(k)].code.trimmed().compare(code.trimmed(), Qt::CaseInsensitive) == 0)
            return k;
    return -1;
}

QSqlRecord itemRow(const QSqlDatabase &db, const QVariant &key)
{
    QSqlQuery query = execSql(db, u"SELECT * FROM %1 WHERE %2 = :key"_s.arg(q(Item::table), q(Item::key)), {{u":key"_s, key}});
    return nextRow(query) ? query.record() : QSqlRecord();
}

QVariant nullable(const QString &text)
{
    return text.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(text);
}

// The critical mark of a result set after its flags changed: waiting when it now holds a critical
// value and nobody was told yet, none when it holds none and nobody was told.
void updateCriticalMark(const QSqlDatabase &db, qint64 resultSetId, bool holdsCritical)
{
    const QString told = criticalToldText();
    // The IS NULL test is needed because NULL <> :told is not true in SQL; without it a set with
    // no mark would never get one.
    execSql(db, u"UPDATE %1 SET %2 = :mark WHERE %3 = :id AND (%2 IS NULL OR %2 <> :told)"_s.arg(q(Set::table), q(Set::critical), q(Set::key)),
            {{u":mark"_s, nullable(holdsCritical ? criticalWaitingText() : QString())}, {u":id"_s, resultSetId}, {u":told"_s, told}});
}

} // namespace

int rejudgeCaseRecord(Database &db, qint64 recordNo, const ChangeHistory &history)
{
    const std::optional<CaseRecordSummary> record = CaseRecordRepository(db).summary(recordNo);
    if (!record)
        return 0;
    const Patient patient{record->sex, record->age};
    ReferenceBounds bounds;
    bounds.loadByCode(RangeRepository(db).bounds());
    const QList<ReferenceRange> ranges = PatientRangeRepository(db).all();
    const ItemCorrectionLog log(db, history);

    QSqlDatabase handle = db.handle();
    Transaction transaction(handle);
    ResultSetRepository resultSets(db);
    int changed = 0;
    for (const ResultSetSummary &set : resultSets.ofCaseRecord(recordNo)) {
        bool holdsCritical = false;
        for (const StoredRow &item : resultSets.itemRows(set.id)) {
            // An item whose code is not in the catalogue has no bounds, so it stays as stored and
            // does not count toward holdsCritical.
            const int index = catalogueIndexOf(item.value(Item::code).toString());
            if (index < 0)
                continue;
            const JudgingBounds judging = judgingBounds(bounds, ranges, index, patient);
            const QString flag = judgedFlag(item.value(Item::value).toString(), judging);
            holdsCritical = holdsCritical || isCriticalFlag(flag);
            // holdsCritical is updated before this skip, so an unchanged critical item still keeps
            // the set's mark waiting.
            if (flag == item.value(Item::flag).toString() && judging.rangeText == item.value(Item::range).toString())
                continue;
            const QVariant key = item.value(Item::key);
            // The full row is read before and after the update, so the history gets whole rows,
            // not only the two changed columns.
            const QSqlRecord before = itemRow(handle, key);
            execSql(handle, u"UPDATE %1 SET %2 = :fx, %3 = :fanwei WHERE %4 = :key"_s.arg(q(Item::table), q(Item::flag), q(Item::range), q(Item::key)),
                    {{u":fx"_s, nullable(flag)}, {u":fanwei"_s, judging.rangeText}, {u":key"_s, key}});
            log.recordUpdate(Item::table, Item::key, before, itemRow(handle, key));
            ++changed;
        }
        // This runs for every set, even one where no item changed.
        updateCriticalMark(handle, set.id, holdsCritical);
    }
    transaction.commit();
    return changed;
}

QString correctedFlag(Database &db, qint64 resultSetId, const QString &code, const QString &value, const QString &storedRange)
{
    const QString byStoredRange = flagByRange(value, storedRange);
    const int index = catalogueIndexOf(code);
    const std::optional<QString> recordNo = index < 0 ? std::nullopt : ResultSetRepository(db).recordOf(resultSetId);
    const std::optional<CaseRecordSummary> record = recordNo ? CaseRecordRepository(db).summary(recordNo->toLongLong()) : std::nullopt;
    if (!record)
        return byStoredRange;
    ReferenceBounds bounds;
    bounds.loadByCode(RangeRepository(db).bounds());
    const JudgingBounds now = judgingBounds(bounds, PatientRangeRepository(db).all(), index, Patient{record->sex, record->age});
    // Critical bounds apply only when the range that judges the patient now has the same text as
    // the range stored with the item. Otherwise the stored range alone decides, so a value is
    // never judged by a range it was not shown with.
    return now.rangeText == storedRange ? judgedFlag(value, now) : byStoredRange;
}

} // namespace cbc
