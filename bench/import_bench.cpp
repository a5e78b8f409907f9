// The staged import's cost: the five stages on one transmission, and the replay of 1,000.

#include "analyzer/stagedimport.h"
#include "app/station/importstation.h"
#include "common/error.h"
#include "common/markerprefix.h"
#include "link/replay.h"
#include "simulatedtransmission.h"
#include "caserecords.h"
#include "tempstore.h"

#include <QCoreApplication>
#include <QFile>
#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

// Reads the recorded transmission from the fixtures folder set at build time; a missing file stops
// the run through qFatal.
QByteArray fixture()
{
    QFile file(QStringLiteral(CBCDESK_FIXTURES "/transmission.bin"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("fixture transmission.bin missing");
    return file.readAll();
}

// Keeps nothing: the stages alone, without the database.
class NullStore : public cbc::ResultStore
{
public:
    QList<cbc::ParameterBound> boundRows() override { return {}; }
    qint64 insertResultSet(const QString &, const QString &, const QString &, const QString &) override
    {
        return ++m_id;
    }
    void removeResultSet(qint64) override {}
    void completeResultSet(qint64, const QString &, const QString &, const QList<cbc::ResultItem> &) override {}

private:
    qint64 m_id = 0;
};

// The import station over a temporary SQLite database with one case record.
struct SqliteStation
{
    TempStore t;
    // Members are built in declaration order, so the temporary store exists before the station is
    // built on it; every import is given record number "1".
    cbc::ImportStation station{*t.store, QString(), [] { return u"1"_s; }};
    SqliteStation()
    {
        // The case record is posted before prepare(), so the station is prepared with a record to
        // store results under.
        caserecords::post(*t.store, u"bench"_s);
        station.prepare();
    }
};

// The default argument reads the fixture file once per call, before the loop. A cbc::Error from
// any stage skips the remaining stages of that pass and marks the run as failed, but publish()
// still runs.
void runFiveStages(benchmark::State &state, cbc::StagedImport &import, const QByteArray &bytes = fixture())
{
    for (auto _ : state) {
        import.receive(bytes);
        try {
            for (int stage = 0; stage <= 4; ++stage)
                import.runStage(stage);
        } catch (const cbc::Error &) {
            state.SkipWithError("import failed");
        }
        import.publish();
    }
    // One item per iteration, so the report shows transmissions per second.
    state.SetItemsProcessed(state.iterations());
}

void BM_FiveStages_WithoutDatabase(benchmark::State &state)
{
    NullStore store;
    cbc::StagedImport import(cbc::ImportSetup{&store, QString::fromLatin1(cbc::kDefaultMarkerPrefix), QString(), [] { return u"1"_s; }});
    import.loadBounds();
    runFiveStages(state, import);
}
BENCHMARK(BM_FiveStages_WithoutDatabase)->Unit(benchmark::kMicrosecond);

// A transmission as the simulator sends it: 713, 513 and 513 channels, "KRZ" and "E:" among the
// values of every block.
void BM_FiveStages_SimulatedWithEndTexts(benchmark::State &state)
{
    cbc::sim::TransmissionGenerator generator(3);
    generator.setEndTextsInData(true);
    NullStore store;
    cbc::StagedImport import(cbc::ImportSetup{&store, QString::fromLatin1(cbc::kDefaultMarkerPrefix), QString(), [] { return u"1"_s; }});
    // The transmission is generated once, before the timing loop, and every iteration receives the
    // same bytes.
    runFiveStages(state, import, generator.next(QDateTime(QDate(2026, 12, 1), QTime(10, 30))).bytes);
}
BENCHMARK(BM_FiveStages_SimulatedWithEndTexts)->Unit(benchmark::kMicrosecond);

void BM_FiveStages_Sqlite(benchmark::State &state)
{
    SqliteStation sqlite;
    runFiveStages(state, sqlite.station.import());
}
BENCHMARK(BM_FiveStages_Sqlite)->Unit(benchmark::kMicrosecond);

// 1,000 transmissions through reception, driver and stages on the virtual clock, into SQLite.
void BM_Replay1000(benchmark::State &state)
{
    const QByteArray bytes = fixture();
    SqliteStation sqlite;
    for (auto _ : state) {
        // A new Replay each iteration, but over the same station and database, so the stored
        // result sets pile up across the three iterations.
        cbc::Replay replay(sqlite.station.import());
        for (int i = 0; i < 1000; ++i)
            replay.feed(bytes);
        if (replay.storedResultSets() != 1000)
            state.SkipWithError("not every transmission was stored");
    }
    // Each iteration stores 1,000 transmissions, which is what the items count.
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_Replay1000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
