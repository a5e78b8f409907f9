// What judging a result set costs when the clinic keeps many ranges by sex and age: the 20 items of one
// result set judged against a table of 500 ranges, as stage 4 does once per sample (its CPU budget is
// 2 ms for the whole stage).

#include "analyzer/bounds.h"
#include "analyzer/catalogue.h"
#include "analyzer/referenceranges.h"

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

// 25 rows for each of the 20 parameters: both sexes and either sex over a ladder of age spans.
QList<cbc::ReferenceRange> fiveHundredRanges()
{
    const QStringList limits{u""_s,   u"7d"_s, u"28d"_s, u"3m"_s, u"6m"_s, u"1y"_s, u"2y"_s, u"6y"_s, u"13y"_s};
    QList<cbc::ReferenceRange> ranges;
    for (const cbc::CatalogueEntry &entry : cbc::catalogue()) {
        int rows = 0;
        for (const QString &sex : {u"男"_s, u"女"_s, QString()}) {
            for (qsizetype k = 1; k < limits.size() && rows < 25; ++k, ++rows)
                ranges.append({entry.code, sex, limits[k - 1], limits[k], u"1.0"_s, u"9.0"_s, u"0.5"_s, u"20"_s});
        }
        if (rows < 25)
            ranges.append({entry.code, u"男"_s, u"13y"_s, {}, u"1.0"_s, u"9.0"_s, {}, {}});
    }
    return ranges;
}

void judgeTwentyItems(benchmark::State &state)
{
    const QList<cbc::ReferenceRange> ranges = fiveHundredRanges();
    cbc::ReferenceBounds bounds;
    const cbc::Patient patient{u"女"_s, u"1岁2个月"_s};
    for (auto _ : state) {
        for (int k = 0; k < cbc::kCatalogueSize; ++k) {
            const cbc::JudgingBounds judging = cbc::judgingBounds(bounds, ranges, k, patient);
            benchmark::DoNotOptimize(cbc::judgedFlag(u"7.5"_s, judging));
        }
    }
    state.counters["ranges"] = double(ranges.size());
}

} // namespace

BENCHMARK(judgeTwentyItems)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
