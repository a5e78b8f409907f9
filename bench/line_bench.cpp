// What a line that sends noise costs: 100 MB of 100 KB noise blocks, each followed by an RBC marker and
// never a WBC marker, fed to the import in the serial reader's 2 KB chunks. Memory and CPU per MB
// must stay flat from the first megabyte to the last.

#include "analyzer/stagedimport.h"
#include "common/markerprefix.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <fstream>

using namespace Qt::StringLiterals;

namespace {

// 100 MiB is 104,857,600 bytes, fed as 51,200 chunks of 2,048; each block holds 102,400 bytes of
// noise before its marker.
constexpr qsizetype kTotalBytes = 100LL << 20;
constexpr qsizetype kChunk = 2048;
constexpr qsizetype kBlock = 100 * 1024;

// Keeps nothing: the line's cost alone.
class NullStore : public cbc::ResultStore
{
public:
    QList<cbc::ParameterBound> boundRows() override { return {}; }
    qint64 insertResultSet(const QString &, const QString &, const QString &, const QString &) override { return 1; }
    void removeResultSet(qint64) override {}
    void completeResultSet(qint64, const QString &, const QString &, const QList<cbc::ResultItem> &) override {}
};

// The second field of /proc/self/statm is the resident size in pages; times the page size, divided
// by 2^20, gives MiB. Where the file cannot be read both fields stay 0.
double residentMegabytes()
{
    std::ifstream statm("/proc/self/statm");
    long size = 0;
    long resident = 0;
    statm >> size >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1 << 20);
}

// User plus system time of this process, in seconds.
double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

QByteArray noiseWithRbcMarkers()
{
    const QByteArray marker = cbc::BlockMarkers(QString::fromLatin1(cbc::kDefaultMarkerPrefix)).rbc.toLatin1();
    QByteArray noise(kBlock, '\0');
    for (qsizetype i = 0; i < noise.size(); ++i)
        noise[i] = char(' ' + (i * 7919) % 90); // printable, never a marker
    return noise + marker;
}

void BM_NoiseWithRbcMarkers(benchmark::State &state)
{
    QTemporaryDir captures;
    NullStore store;
    qint64 capturedBytes = 0;
    cbc::ImportSetup setup;
    setup.store = &store;
    setup.markerPrefix = QString::fromLatin1(cbc::kDefaultMarkerPrefix);
    setup.capturesDir = captures.path();
    setup.currentRecordNo = [] { return u"1"_s; };
    // Captures are counted instead of written, so the run's cost does not include a disk and
    // captured_MB shows how much the import wanted to keep.
    setup.writeCaptureFile = [&capturedBytes](const QString &, const QByteArray &bytes) { capturedBytes += bytes.size(); };
    const QByteArray pattern = noiseWithRbcMarkers();
    // at stays below pattern.size(), and the pattern is longer than a chunk, so mid(at, 2048) on
    // two copies always returns a full chunk that runs across the pattern's end.
    const QByteArray twice = pattern + pattern; // a chunk may run over the end of the pattern
    for (auto _ : state) {
        cbc::StagedImport import(setup);
        const double residentBefore = residentMegabytes();
        double peakResident = residentBefore;
        double firstTenCpu = 0;
        double lastTenCpu = 0;
        const double start = cpuSeconds();
        double tenStart = start;
        qsizetype fed = 0;
        for (qsizetype at = 0; fed < kTotalBytes; at = (at + kChunk) % pattern.size()) {
            import.receive(twice.mid(at, kChunk));
            import.publish();
            fed += kChunk;
            // Every 5,120 chunks (10 MiB) the CPU since the last checkpoint is taken, and resident
            // memory is sampled; since 100 MiB is a multiple of 10 MiB, the last checkpoint falls
            // exactly on the final chunk.
            if (fed % (10LL << 20) == 0) {
                const double now = cpuSeconds();
                if (fed == (10LL << 20))
                    firstTenCpu = now - tenStart;
                if (fed == kTotalBytes)
                    lastTenCpu = now - tenStart;
                tenStart = now;
                peakResident = std::max(peakResident, residentMegabytes());
            }
        }
        const double cpu = cpuSeconds() - start;
        state.counters["resident_MB_before"] = residentBefore;
        state.counters["resident_MB_peak"] = peakResident;
        // What the import still holds after the last chunk; a count that grew with the bytes fed
        // would show text kept from the noise.
        state.counters["held_text_chars"] = double(import.received().size());
        // kTotalBytes >> 20 is 100, so this is milliseconds of CPU per MiB fed.
        state.counters["cpu_ms_per_MB"] = cpu * 1000 / double(kTotalBytes >> 20);
        state.counters["cpu_ms_per_MB_first_10MB"] = firstTenCpu * 1000 / 10;
        state.counters["cpu_ms_per_MB_last_10MB"] = lastTenCpu * 1000 / 10;
        state.counters["captured_MB"] = double(capturedBytes) / (1 << 20);
    }
}
// A single iteration: one pass already feeds 100 MiB, and the counters describe that pass.
BENCHMARK(BM_NoiseWithRbcMarkers)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
