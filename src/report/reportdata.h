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
    QHash<QString, QImage> pictures; // named pictures of the template: "p1" PLT, "p2" RBC, "p3" WBC
    QDate reportDate;              // "[DATE]": the day the report is prepared
};

// The dataset names templates use.
namespace ReportDatasets {
inline constexpr char16_t caseRecord[] = u"frxDBDataset1"; // frxDBDataset1
inline constexpr char16_t settings[] = u"setname";        // frxDBDataset3
inline constexpr char16_t resultItems[] = u"shuju";       // frxDBDataset2
inline constexpr char16_t review[] = u"review";
} // namespace ReportDatasets

// The fields of "review": empty texts when the report prints no result set.
namespace ReviewFields {
inline constexpr char16_t storedBy[] = u"stored_by";     // 检验者
inline constexpr char16_t reviewedBy[] = u"reviewed_by"; // 审核者
inline constexpr char16_t reviewedAt[] = u"reviewed_at";
inline constexpr char16_t mark[] = u"mark";              // "未审核" on an unreviewed report, else empty
inline constexpr char16_t criticalNotice[] = u"critical"; // "危急值已通知：<name> <time>" once acknowledged, else empty
inline constexpr char16_t ageNote[] = u"agenote"; // "年龄无法识别，按通用范围判断" when the items say so, else empty
} // namespace ReviewFields

} // namespace cbc
