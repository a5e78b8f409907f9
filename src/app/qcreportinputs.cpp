/*
 * Gathers what the quality-control charts and report need from the database. controlChart and
 * controlReport both read the lots of a lot number and its runs from kDaysJudgedBefore days ahead
 * of the span to its end, and hand them to leveyJenningsChart. The report makes one chart for each
 * catalogue entry and adds the hospital name and the corrective actions taken in the span.
 */
#include "app/qcreportinputs.h"

#include "analyzer/catalogue.h"
#include "common/error.h"
#include "records/controllots.h"
#include "records/controlruns.h"
#include "records/database.h"
#include "records/settingsrow.h"

using namespace Qt::StringLiterals;

namespace cbc {

namespace {

// The rules look this far back before a span, so that its first runs are judged as they were received.
constexpr int kDaysJudgedBefore = 60;

QList<ControlLot> lotsNumbered(Database &db, const QString &lot)
{
    const QList<ControlLot> lots = ControlLotRepository(db).lotsNumbered(lot);
    if (lots.isEmpty())
        throw Error(u"没有批号为 %1 的质控品"_s.arg(lot.trimmed()));
    return lots;
}

} // namespace

std::pair<QDate, QDate> monthSpan(const QString &month)
{
    // Appending -01 makes a full date, and the span's last day is the next month's first minus one
    // day, so a 30-day month ends on day 30. Any other shape, such as a slash instead of the dash,
    // gives an invalid date and throws.
    const QDate first = QDate::fromString(month.trimmed() + u"-01"_s, u"yyyy-MM-dd"_s);
    if (!first.isValid())
        throw Error(u"月份“%1”应为 YYYY-MM 格式，例如 2026-12"_s.arg(month));
    return {first, first.addMonths(1).addDays(-1)};
}

LeveyJenningsChart controlChart(Database &db, const QString &lot, const QString &code, const QDate &from, const QDate &to)
{
    const QList<ControlLot> lots = lotsNumbered(db, lot);
    const QList<ControlRun> runs = ControlRunRepository(db).runsOf(lot, from.addDays(-kDaysJudgedBefore), to);
    return leveyJenningsChart(lot.trimmed(), code, from, to, runs, lots);
}

QcReport controlReport(Database &db, const QString &lot, const QDate &from, const QDate &to, const QString &spanText)
{
    const QList<ControlLot> lots = lotsNumbered(db, lot);
    const QList<ControlRun> runs = ControlRunRepository(db).runsOf(lot, from.addDays(-kDaysJudgedBefore), to);
    QcReport report;
    report.lot = lot.trimmed();
    report.span = spanText;
    if (const std::optional<SettingsRow> settings = SettingsRepository(db).read())
        report.hospital = settings->hospital;
    for (const CatalogueEntry &entry : catalogue()) {
        LeveyJenningsChart chart = leveyJenningsChart(report.lot, entry.code, from, to, runs, lots);
        // A parameter whose chart has no levels gets no page.
        if (!chart.levels.isEmpty())
            report.charts.append(std::move(chart));
    }
    for (const CorrectiveAction &action : ControlRunRepository(db).correctiveActions()) {
        // Only the yyyy-MM-dd part decides whether the action falls in the span, inclusive at both
        // ends. A takenAt that does not parse gives an invalid date, which sorts before every
        // valid one and is left out.
        const QDate day = QDate::fromString(action.takenAt.left(10), u"yyyy-MM-dd"_s);
        if (day >= from && day <= to)
            report.correctiveActions << u"%1 %2：%3"_s.arg(action.takenAt.left(16), action.user, action.text);
    }
    return report;
}

} // namespace cbc
