// A patient's earlier results on ten years of records (the database records_bench builds, in
// CBCDESK_BENCH_DIR): the 历史结果 list of a result set and the trend of one parameter, for a patient
// with 50 result sets. The ten-year data gives its case records random 病历号s, so that patient is
// added once, 50 case records of one 病历号 with a result set each, spread over two years.
//
// Opening the file brings it up to the current schema; the time that took (the indexes on 病历号 and
// on name and sex over 1,000,000 case records) is printed once. With CBCDESK_BENCH_POSTGRES the same
// runs on that server's copy (records_bench copies it there).

#include "analyzer/catalogue.h"
#include "db/connection.h"
#include "db/sqlexec.h"
#include "records/datastore.h"
#include "records/patienthistory.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

const QString kCaseNumber = u"B-TREND-50"_s;
constexpr int kResultSets = 50;

struct Engine
{
    std::string name;
    std::unique_ptr<cbc::DataStore> store;
    qint64 newestResultSet = 0;
};

std::vector<Engine> &engines()
{
    static std::vector<Engine> opened;
    return opened;
}

std::unique_ptr<cbc::DataStore> openTimed(const std::string &name, const cbc::ConnectionSpec &spec)
{
    QElapsedTimer timer;
    timer.start();
    auto store = std::make_unique<cbc::DataStore>(spec);
    std::fprintf(stderr, "%s opened (schema brought up to date) in %.1f s\n", name.c_str(), timer.elapsed() / 1000.0);
    return store;
}

// The patient of 50 result sets, added once; returns the newest result set.
qint64 patientOfFiftyResultSets(cbc::DataStore &store)
{
    const QSqlDatabase db = store.database();
    auto newest = [&] {
        QSqlQuery q = cbc::execSql(db, u"SELECT max(s.id) FROM shuju s JOIN x c ON s.hao = CAST(c.no AS TEXT) WHERE c.blh = :b"_s,
                                   {{u":b"_s, kCaseNumber}});
        return q.next() ? q.value(0).toLongLong() : 0;
    };
    QSqlQuery count = cbc::execSql(db, u"SELECT count(*) FROM x WHERE blh = :b"_s, {{u":b"_s, kCaseNumber}});
    const int have = count.next() ? count.value(0).toInt() : 0;
    count.finish();
    if (have >= kResultSets)
        return newest();
    cbc::Transaction transaction(db);
    auto *random = QRandomGenerator::global();
    for (int k = have; k < kResultSets; ++k) {
        const QDate day = QDate(2025, 1, 6).addDays(14 * k);
        QSqlQuery no = cbc::execSql(db, u"INSERT INTO x (name, sex, age, \"date\", blh) VALUES ('钱趋势', '女', '52岁', :d, :b) RETURNING no"_s,
                                    {{u":d"_s, day}, {u":b"_s, kCaseNumber}});
        no.next();
        const QString recordNo = no.value(0).toString();
        no.finish();
        QSqlQuery set = cbc::execSql(db, u"INSERT INTO shuju (hao, id2, riqi) VALUES (:h, :s, :r) RETURNING id"_s,
                                     {{u":h"_s, recordNo}, {u":s"_s, QString::number(k + 1)},
                                      {u":r"_s, day.toString(Qt::ISODate) + u" 09:15:00"_s}});
        set.next();
        const QString setId = set.value(0).toString();
        set.finish();
        for (const cbc::CatalogueEntry &entry : cbc::catalogue())
            cbc::execSql(db, u"INSERT INTO bl_suju (hao, name, name1, jiegou, danwei, fanwei) VALUES (:h, :c, :n, :v, :u, :r)"_s,
                         {{u":h"_s, setId}, {u":c"_s, entry.code}, {u":n"_s, entry.name},
                          {u":v"_s, QString::number(100 + random->bounded(60))}, {u":u"_s, entry.unit}, {u":r"_s, entry.range}});
    }
    transaction.commit();
    return newest();
}

void openEngines()
{
    const QString file = qEnvironmentVariable("CBCDESK_BENCH_DIR") + u"/records-1000000.db"_s;
    if (!QFile::exists(file))
        qFatal("%s is missing: set CBCDESK_BENCH_DIR to the folder of the ten-year database", qPrintable(file));
    engines().push_back({"SQLite", openTimed("SQLite", cbc::ConnectionSpec::sqlite(file))});
    const QString server = qEnvironmentVariable("CBCDESK_BENCH_POSTGRES");
    if (!server.isEmpty())
        engines().push_back({"PostgreSQL", openTimed("PostgreSQL", cbc::ConnectionSpec::fromUrl(server))});
    for (Engine &engine : engines())
        engine.newestResultSet = patientOfFiftyResultSets(*engine.store);
}

// From the current result set to the list of the patient's earlier ones.
void historyList(benchmark::State &state, Engine &engine)
{
    cbc::PatientHistory history(engine.store->db());
    for (auto _ : state) {
        const QList<cbc::PatientResultSet> earlier = history.earlierResultSets(*history.scopeOf(engine.newestResultSet));
        if (earlier.size() != kResultSets - 1)
            state.SkipWithError("the patient has 49 earlier result sets");
        benchmark::DoNotOptimize(earlier.data());
    }
}

// From the 病历号 to the 50 values of HGB in time order, as cbcdesk trend prints them.
void trend(benchmark::State &state, Engine &engine)
{
    cbc::PatientHistory history(engine.store->db());
    for (auto _ : state) {
        const QList<cbc::TrendPoint> points = history.trend({kCaseNumber, {}}, u"HGB"_s);
        if (points.size() != kResultSets)
            state.SkipWithError("the trend has 50 points");
        benchmark::DoNotOptimize(points.data());
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    openEngines();
    benchmark::Initialize(&argc, argv);
    for (Engine &engine : engines()) {
        benchmark::RegisterBenchmark((engine.name + "/HistoryList/50").c_str(),
                                     [&engine](benchmark::State &st) { historyList(st, engine); })
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((engine.name + "/Trend/50").c_str(), [&engine](benchmark::State &st) { trend(st, engine); })
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    engines().clear();
    benchmark::Shutdown();
    return 0;
}
