#pragma once

#include <QDate>
#include <QHash>
#include <QImage>
#include <QList>
#include <QString>
#include <QVariant>

namespace cbc {

// One row of a report dataset: field name to value.
using ReportRow = QHash<QString, QVariant>;

// Everything a report prints, as plain values: the engine knows no database.
struct ReportData
{
    ReportRow caseRecord;          // "frxDBDataset1": the current case record
    ReportRow settings;            // "setname": the settings row, the logo as bytes in "icon"
    QList<ReportRow> resultItems;  // "shuju": the result items in the order of the result grid
    ReportRow review;              // "review": who stored and who reviewed the printed result set
    ReportRow sample;              // "sample": the analyzer's sample number and measuring time, the correction note
    QHash<QString, QImage> pictures; // named pictures of the template: "p1" PLT, "p2" RBC, "p3" WBC
    QDate reportDate;              // "[DATE]": the day the report is prepared
};

// The dataset names templates use.
namespace ReportDatasets {
inline constexpr char16_t caseRecord[] = u"frxDBDataset1"; // frxDBDataset1
inline constexpr char16_t settings[] = u"setname";        // frxDBDataset3
inline constexpr char16_t resultItems[] = u"shuju";       // frxDBDataset2
inline constexpr char16_t review[] = u"review";
inline constexpr char16_t sample[] = u"sample";

inline bool isKnown(QStringView name)
{
    return name == QStringView(caseRecord) || name == QStringView(settings) || name == QStringView(resultItems)
        || name == QStringView(review) || name == QStringView(sample);
}
} // namespace ReportDatasets

// The named pictures a template may place: the three histograms.
namespace ReportPictures {
inline constexpr char16_t plt[] = u"p1";
inline constexpr char16_t rbc[] = u"p2";
inline constexpr char16_t wbc[] = u"p3";

inline bool isKnown(QStringView name)
{
    return name == QStringView(plt) || name == QStringView(rbc) || name == QStringView(wbc);
}
} // namespace ReportPictures

// The fields of "review": empty texts when the report prints no result set.
namespace ReviewFields {
inline constexpr char16_t storedBy[] = u"stored_by";     // 检验者
inline constexpr char16_t reviewedBy[] = u"reviewed_by"; // 审核者
inline constexpr char16_t reviewedAt[] = u"reviewed_at";
inline constexpr char16_t mark[] = u"mark";              // "未审核" on an unreviewed report, else empty
inline constexpr char16_t controlMark[] = u"qc_mark";    // "质控失控期间检测" when measured while a control rejection stood
inline constexpr char16_t criticalNotice[] = u"critical"; // "危急值已通知：<name> <time>" once acknowledged, else empty
inline constexpr char16_t ageNote[] = u"agenote"; // "年龄无法识别，按通用范围判断" when the items say so, else empty
} // namespace ReviewFields

// The fields of "sample": the run the report shows, as the analyzer sent it.
namespace SampleFields {
inline constexpr char16_t sampleId[] = u"id2";          // the analyzer's sample number
inline constexpr char16_t measuredAt[] = u"riqi";       // when the analyzer measured it
inline constexpr char16_t correctionNote[] = u"note";   // "*已修改" when a printed value was corrected
} // namespace SampleFields

// Fields of each row of "shuju" beyond its stored columns: the patient's previous result (the newest
// result set of the same 病历号 measured before the printed one), for a template that prints "上次结果".
namespace PreviousFields {
inline constexpr char16_t value[] = u"previous";       // the previous value as stored; empty when none
inline constexpr char16_t measuredAt[] = u"previous_at"; // when it was measured
inline constexpr char16_t delta[] = u"delta";          // "Δ" when the change is beyond the delta table
} // namespace PreviousFields

// A corrected value is printed with this mark after it, and the note explains it once.
inline constexpr char16_t kCorrectedMark[] = u" *";
inline constexpr char16_t kCorrectedNote[] = u"*已修改";

} // namespace cbc
