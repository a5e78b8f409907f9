// Quality control: the Westgard rules over a year of control results of one parameter, and a month's
// Levey-Jennings chart (3 levels, 2 runs a day, 31 days) from its runs to the painted picture.

#include "qc/chart/chartpainter.h"
#include "qc/leveyjennings.h"
#include "qc/westgard.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <random>

namespace {

using namespace Qt::StringLiterals;

const QStringList kLevels{u"低"_s, u"中"_s, u"高"_s};

QList<cbc::ControlLot> lots()
{
    QList<cbc::ControlLot> list;
    for (int i = 0; i < 3; ++i)
        list.append({i + 1, u"L1"_s, u"L1"_s, kLevels[i], u"QC%1"_s.arg(i), QDate(2099, 1, 1),
                     {{u"WBC"_s, 3.0 + 6 * i, 0.2 + 0.2 * i}}});
    return list;
}

// Three levels, two runs a day, over `days` days from December 1st, values scattered about the targets.
QList<cbc::ControlRun> runs(int days)
{
    const QList<cbc::ControlLot> targets = lots();
    std::mt19937 random(28);
    std::normal_distribution<double> z(0, 1.1);
    QList<cbc::ControlRun> list;
    for (int day = 0; day < days; ++day)
        for (int hour : {8, 14})
            for (const cbc::ControlLot &lot : targets) {
                cbc::ControlRun run;
                run.id = list.size() + 1;
                run.lotId = lot.id;
                run.level = lot.level;
                run.receivedAt = QDateTime(QDate(2026, 12, 1).addDays(day), QTime(hour, int(lot.id)));
                run.storedBy = u"张检验"_s;
                run.values.insert(u"WBC"_s, lot.targets[0].mean + z(random) * lot.targets[0].sd);
                list.append(run);
            }
    return list;
}

void BM_WestgardYearOfOneParameter(benchmark::State &state)
{
    const QList<cbc::ControlLot> targets = lots();
    const QList<cbc::ControlRun> year = runs(365);
    QList<cbc::ControlResult> results;
    for (const cbc::ControlRun &run : year) {
        const cbc::ControlTarget &target = targets[run.lotId - 1].targets[0];
        results.append({run.receivedAt.date(), run.level, run.values.value(u"WBC"_s), target.mean, target.sd});
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(cbc::evaluateWestgard(results));
    state.counters["results"] = double(results.size());
}
BENCHMARK(BM_WestgardYearOfOneParameter)->Unit(benchmark::kMicrosecond);

// From the month's runs (and the 60 days before, for the rules) to the chart painted at window size.
void BM_MonthChartDraw(benchmark::State &state)
{
    const QList<cbc::ControlLot> targets = lots();
    const QList<cbc::ControlRun> all = runs(91);
    const QDate from(2026, 12, 1);
    QImage image(1200, 500, QImage::Format_RGB32);
    for (auto _ : state) {
        const cbc::LeveyJenningsChart chart =
            cbc::leveyJenningsChart(u"L1"_s, u"WBC"_s, from.addDays(60), from.addDays(90), all, targets);
        QPainter painter(&image);
        cbc::paintLeveyJennings(painter, QRectF(image.rect()), chart);
    }
}
BENCHMARK(BM_MonthChartDraw)->Unit(benchmark::kMillisecond);

// The chart's content alone, without painting.
void BM_MonthChartContent(benchmark::State &state)
{
    const QList<cbc::ControlLot> targets = lots();
    const QList<cbc::ControlRun> all = runs(91);
    const QDate from(2026, 12, 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            cbc::leveyJenningsChart(u"L1"_s, u"WBC"_s, from.addDays(60), from.addDays(90), all, targets));
}
BENCHMARK(BM_MonthChartContent)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen"); // make bench runs without a display too
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
