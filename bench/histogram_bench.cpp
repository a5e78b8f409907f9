// Drawing one result set: decoding the three histogram texts and filling the three chart series.

#include "histogram/histogrampoints.h"
#include "histogram/ui/chartcolumn.h"
#include "samplehistograms.h"

#include <QApplication>
#include <benchmark/benchmark.h>

namespace {

void BM_DecodeResultSet(benchmark::State &state)
{
    const cbc::HistogramTexts texts = sample::texts();
    for (auto _ : state) {
        cbc::HistogramPoints points = cbc::decodeHistograms(texts).points();
        benchmark::DoNotOptimize(points);
    }
}
BENCHMARK(BM_DecodeResultSet)->Unit(benchmark::kMicrosecond);

// What a click costs: decode, clear the three series, fill them, fit the left axes. Two result sets
// of different heights take turns, so every drawing also moves the axes as switching records does.
void BM_DecodeAndDrawResultSet(benchmark::State &state)
{
    const cbc::HistogramTexts texts[] = {sample::texts(), sample::texts(0.7)};
    cbc::ChartColumn column;
    column.resize(432, 900);
    column.fitChartsToColumn();
    int turn = 0;
    for (auto _ : state) {
        column.setAxisLabels();
        column.clearSeries();
        column.draw(cbc::decodeHistograms(texts[turn ^= 1]).points());
    }
}
BENCHMARK(BM_DecodeAndDrawResultSet)->Unit(benchmark::kMicrosecond);

// For comparison, the same with painting the whole column once more.
void BM_DecodeDrawAndPaintResultSet(benchmark::State &state)
{
    const cbc::HistogramTexts texts[] = {sample::texts(), sample::texts(0.7)};
    cbc::ChartColumn column;
    column.resize(432, 900);
    column.show();
    QApplication::processEvents();
    int turn = 0;
    for (auto _ : state) {
        column.setAxisLabels();
        column.clearSeries();
        column.draw(cbc::decodeHistograms(texts[turn ^= 1]).points());
        benchmark::DoNotOptimize(column.grab());
    }
}
BENCHMARK(BM_DecodeDrawAndPaintResultSet)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
