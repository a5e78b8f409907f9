#include "app/reportinputs.h"

#include "common/error.h"
#include "db/tables.h"
#include "analyzer/referenceranges.h"
#include "records/caserecords.h"
#include "records/changehistory.h"
#include "records/criticalvalues.h"
#include "records/settingsrow.h"
#include "records/datastore.h"
#include "records/deltamarks.h"
#include "records/patienthistory.h"
#include "records/resultsets.h"
#include "records/review.h"
#include "report/templatereader.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>

using namespace Qt::StringLiterals;

namespace cbc {

namespace {

QImage readPicture(const QString &path)
{
    QImageReader reader(path);
    const QImage image = reader.read();
    if (image.isNull())
        throw Error(u"无法读取图片 %1：%2"_s.arg(QDir::toNativeSeparators(path), reader.errorString()));
    return image;
}

// Who stored and who reviewed the printed result set; an unreviewed one is marked unless the settings
// let unreviewed reports print plainly. Who was told of its critical values, once someone was. A
// report without a result set has nobody to name.
ReportRow reviewRow(Database &db, const std::optional<qint64> &printedSet, const ReportRow &settings)
{
    ReviewState state;
    bool marked = false;
    const bool outOfControl = printedSet && ResultSetRepository(db).measuredOutOfControl(*printedSet);
    QString criticalNotice;
    if (printedSet) {
        if (const std::optional<ReviewState> stored = ReviewRepository(db).stateOf(*printedSet)) {
            state = *stored;
            marked = !state.reviewed() && settings.value(tables::Settings::printUnreviewed).toInt() == 0;
        }
        if (const std::optional<CriticalNotice> notice = CriticalValueRepository(db).noticeOf(*printedSet);
            notice && notice->acknowledged())
            criticalNotice = u"危急值已通知：%1 %2"_s.arg(notice->toldTo, notice->toldAt);
    }
    return {{QString::fromUtf16(ReviewFields::storedBy), state.storedBy},
            {QString::fromUtf16(ReviewFields::reviewedBy), state.reviewedBy},
            {QString::fromUtf16(ReviewFields::reviewedAt), state.reviewedAt},
            {QString::fromUtf16(ReviewFields::mark), marked ? u"未审核"_s : QString()},
            {QString::fromUtf16(ReviewFields::controlMark), outOfControl ? u"质控失控期间检测"_s : QString()},
            {QString::fromUtf16(ReviewFields::criticalNotice), criticalNotice}};
}

// The printed items with a corrected value marked, and the sample row with the note explaining the mark.
QList<StoredRow> markCorrectedValues(Database &db, QList<StoredRow> items, ReportRow &sample)
{
    namespace ResultItem = tables::ResultItem;
    QStringList keys;
    for (const StoredRow &item : std::as_const(items))
        keys << item.value(ResultItem::key).toString();
    const auto originals = ChangeHistory(db.connectionName()).originalValuesOfItems(keys);
    bool anyCorrected = false;
    for (StoredRow &item : items) {
        if (!originals.value(item.value(ResultItem::key).toString()).contains(ResultItem::value))
            continue;
        item.insert(ResultItem::value, item.value(ResultItem::value).toString() + QString::fromUtf16(kCorrectedMark));
        anyCorrected = true;
    }
    sample.insert(QString::fromUtf16(SampleFields::correctionNote),
                  anyCorrected ? QString::fromUtf16(kCorrectedNote) : QString());
    return items;
}

// The note that an item was judged by the ranges for any age because the age could not be read is the
// same on every item of a result set: the paper prints it once, beside the table, rather than after
// every range, where it would run off the page.
QString takeUnreadableAgeNotes(QList<ReportRow> &items)
{
    const QString suffix = u" ("_s + unreadableAgeNote() + u')';
    bool found = false;
    for (ReportRow &item : items) {
        QString range = item.value(tables::ResultItem::range).toString();
        if (!range.endsWith(suffix))
            continue;
        range.chop(suffix.size());
        item.insert(tables::ResultItem::range, range);
        found = true;
    }
    return found ? unreadableAgeNote() : QString();
}

// Each item with the patient's previous value of its parameter and the delta mark, for a template
// that asks for them; the built-in one does not.
void addPreviousResults(Database &db, qint64 resultSetId, QList<ReportRow> &items)
{
    PatientHistory history(db);
    const std::optional<PatientScope> scope = history.scopeOf(resultSetId);
    const std::optional<PreviousResult> previous = scope ? history.previousResult(*scope) : std::nullopt;
    const QHash<QString, DeltaFinding> findings = previous ? deltaFindingsOf(db, resultSetId) : QHash<QString, DeltaFinding>();
    for (ReportRow &item : items) {
        const QString code = item.value(tables::ResultItem::code).toString().trimmed();
        const bool known = previous && previous->values.contains(code);
        item.insert(QString::fromUtf16(PreviousFields::value), known ? previous->values.value(code).trimmed() : QString());
        item.insert(QString::fromUtf16(PreviousFields::measuredAt), known ? previous->set.measuredAt.trimmed() : QString());
        item.insert(QString::fromUtf16(PreviousFields::delta),
                    findings.contains(code) ? QString::fromUtf16(kDeltaMark) : QString());
    }
}

} // namespace

LoadedTemplate loadReportTemplate(const DataFolder &folder)
{
    const QString path = folder.reportTemplate();
    if (!QFileInfo::exists(path))
        return {builtInTemplate(), u"报表模板 %1 不存在，使用内置的报表格式"_s.arg(QDir::toNativeSeparators(path))};
    return {readTemplateFile(path), {}};
}

void ensureChartPictureFolder(const DataFolder &folder)
{
    const QString dir = QFileInfo(folder.chartPicture(1)).absolutePath();
    if (!QDir().mkpath(dir))
        throw Error(u"无法创建文件夹 %1"_s.arg(QDir::toNativeSeparators(dir)));
}

ReportData collectReportData(Database &db, const ReportKeys &keys, const DataFolder &folder)
{
    ReportData data;
    const std::optional<StoredRow> caseRecord = CaseRecordRepository(db).row(keys.recordNo);
    if (!caseRecord)
        throw Error(u"请选择病历"_s);
    data.caseRecord = *caseRecord;
    data.settings = SettingsRepository(db).readAllColumns();
    data.reportDate = QDate::currentDate();
    // A report without results would look like one that found nothing: it is not printed.
    if (!keys.resultSetId)
        throw Error(QString::fromUtf16(kNoResultsText));
    if (!keys.withItems)
        throw Error(u"请选择结果记录"_s);
    const std::optional<ResultSet> printed = ResultSetRepository(db).resultSet(*keys.resultSetId);
    if (!printed || printed->recordNo != QString::number(keys.recordNo))
        throw Error(QString::fromUtf16(kNoResultsText)); // another patient's results never print under this name
    data.sample = {{QString::fromUtf16(SampleFields::sampleId), printed->sampleId.trimmed()},
                   {QString::fromUtf16(SampleFields::measuredAt), printed->date.trimmed()}};
    data.resultItems = markCorrectedValues(db, ResultSetRepository(db).itemRows(*keys.resultSetId), data.sample);
    data.review = reviewRow(db, keys.resultSetId, data.settings);
    data.review.insert(QString::fromUtf16(ReviewFields::ageNote), takeUnreadableAgeNotes(data.resultItems));
    addPreviousResults(db, *keys.resultSetId, data.resultItems);
    for (int n = 1; n <= 3; ++n)
        data.pictures.insert(u"p%1"_s.arg(n), readPicture(folder.chartPicture(n)));
    return data;
}

ReportKeys shownReportKeys(DataStore &store)
{
    ReportKeys keys;
    const Dataset &cases = store.caseRecords();
    if (cases.isOpen() && !cases.isEmpty())
        keys.recordNo = cases.value(tables::CaseRecord::key).toLongLong();
    const Dataset &sets = store.resultSets();
    if (sets.isOpen() && !sets.isEmpty() && sets.state() != Dataset::State::Insert)
        keys.resultSetId = sets.value(tables::ResultSet::key).toLongLong();
    keys.withItems = store.resultItems().isOpen();
    return keys;
}

} // namespace cbc
