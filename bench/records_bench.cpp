// Ten years of case records: 1,000,000 case records, one result set each with realistic histogram
// texts, 20,000,000 result items. Measured from the statement to a filled list model: the default
// search, each literal filter, the name filter over one year and ten years, a case-record click and
// a result-set click; each once with our indexes and once with the same statement told to use none
// ("NOT INDEXED"), which gives the ratio on the same data in the same run.
//
// After them, a ten-year search as the window works on it (CBCDESK_BENCH_NO_LISTS leaves it out): its
// length learnt after the first screen, Ctrl+End and jumps, typing, 保存, 新建病历 and 删除 beside it (what
// they write is removed again), and resident memory after scrolling through all of it.
//
// The database is built once (a few minutes, run under nice) into build-bench/, or CBCDESK_BENCH_DIR.
// CBCDESK_BENCH_CASES makes a smaller one for a quick look.
//
// With CBCDESK_BENCH_POSTGRES=postgresql://user@host:port/db (an empty database of a server; the
// password from libpq's usual sources) the same data is copied there once (sqlite3 piped into psql's
// COPY) and every measurement also runs on PostgreSQL, side by side. There "without our indexes" is
// a second store whose sessions are told not to use any index (enable_indexscan, enable_indexonlyscan,
// enable_bitmapscan off) and to scan tables from their start (synchronize_seqscans off).

#include "analyzer/catalogue.h"
#include "app/station/catalogueranges.h"
#include "records/casesearch.h"
#include "db/connection.h"
#include "records/datastore.h"
#include "records/recordediting.h"
#include "records/resultsetlists.h"
#include "db/schema.h"
#include "db/sqlexec.h"
#include "db/tables.h"
#include "records/ui/datasetmodel.h"
#include "samplehistograms.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <benchmark/benchmark.h>
#include <cstdio>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <memory>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

const QDate kLastDay(2026, 12, 13);
constexpr int kDays = 3652;

int caseCount()
{
    const int fromEnv = qEnvironmentVariableIntValue("CBCDESK_BENCH_CASES");
    return fromEnv > 0 ? fromEnv : 1'000'000;
}

QString cacheDir()
{
    const QString fromEnv = qEnvironmentVariable("CBCDESK_BENCH_DIR");
    return fromEnv.isEmpty() ? QStringLiteral(CBCDESK_BENCH_CACHE) : fromEnv;
}

QString databaseFile()
{
    return cacheDir() + u"/records-%1.db"_s.arg(caseCount());
}

const QStringList kSurnames{u"王"_s, u"李"_s, u"张"_s, u"刘"_s, u"陈"_s, u"杨"_s, u"赵"_s, u"黄"_s, u"周"_s, u"吴"_s,
                            u"徐"_s, u"孙"_s, u"胡"_s, u"朱"_s, u"高"_s, u"林"_s, u"何"_s, u"郭"_s, u"马"_s, u"罗"_s};
const QStringList kGiven{u"伟"_s, u"芳"_s, u"娜"_s, u"秀英"_s, u"敏"_s, u"静"_s, u"丽"_s, u"强"_s, u"磊"_s, u"军"_s,
                         u"洋"_s, u"勇"_s, u"艳"_s, u"杰"_s, u"娟"_s, u"涛"_s, u"明"_s, u"超"_s, u"秀兰"_s, u"霞"_s,
                         u"平"_s, u"刚"_s, u"桂英"_s, u"小红"_s, u"建华"_s, u"志强"_s, u"海燕"_s, u"小明"_s};
const QStringList kDepartments{u"内科"_s, u"外科"_s, u"妇科"_s, u"儿科"_s};
const QStringList kDoctors{u"张三"_s, u"李四"_s, u"王五"_s};

void fill(const QSqlDatabase &db)
{
    auto *random = QRandomGenerator::global();
    const int cases = caseCount();
    const cbc::HistogramTexts histograms = sample::texts();
    cbc::execSql(db, u"PRAGMA synchronous=OFF"_s);
    // The item index takes keys out of order (text "10" sorts before "9"): keep it in memory.
    cbc::execSql(db, u"PRAGMA cache_size=-2000000"_s);
    cbc::Transaction transaction(db);
    QSqlQuery addCase(db), addSet(db), addItem(db);
    addCase.prepare(u"INSERT INTO x (no, name, sex, age, \"date\", keshi, jianchayisheng, chaoshenghao, "
                    "\"PatientID\", blh, yongyao) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s);
    addSet.prepare(u"INSERT INTO shuju (id, hao, \"RBC\", \"PLT\", \"WBC\", id2, riqi) VALUES (?, ?, ?, ?, ?, ?, ?)"_s);
    addItem.prepare(u"INSERT INTO bl_suju (hao, name, name1, jiegou, fx, danwei, fanwei) VALUES (?, ?, ?, ?, ?, ?, ?)"_s);
    for (int no = 1; no <= cases; ++no) {
        // Spread evenly over ten years, in the order they were examined.
        const QDate day = kLastDay.addDays(-(kDays - 1) + qint64(no - 1) * kDays / cases);
        const QString noText = QString::number(no);
        addCase.addBindValue(no);
        addCase.addBindValue(kSurnames[random->bounded(kSurnames.size())] + kGiven[random->bounded(kGiven.size())]);
        addCase.addBindValue(random->bounded(2) ? u"男"_s : u"女"_s);
        addCase.addBindValue(QString::number(random->bounded(1, 90)));
        addCase.addBindValue(day.toString(Qt::ISODate));
        addCase.addBindValue(kDepartments[random->bounded(kDepartments.size())]);
        addCase.addBindValue(kDoctors[random->bounded(kDoctors.size())]);
        addCase.addBindValue(QString::number(random->bounded(1, 60)));
        addCase.addBindValue(u"T%1"_s.arg(no, 7, 10, QLatin1Char('0')));
        addCase.addBindValue(u"B%1"_s.arg(no, 7, 10, QLatin1Char('0')));
        addCase.addBindValue(kDepartments[random->bounded(kDepartments.size())]);
        if (!addCase.exec())
            qFatal("%s", qPrintable(addCase.lastError().text()));
        addSet.addBindValue(no);
        addSet.addBindValue(noText);
        addSet.addBindValue(histograms.rbc);
        addSet.addBindValue(histograms.plt);
        addSet.addBindValue(histograms.wbc);
        addSet.addBindValue(u"%1"_s.arg(no % 10000, 4, 10, QLatin1Char('0')));
        addSet.addBindValue(day.toString(u"yyyy/MM/dd"_s));
        if (!addSet.exec())
            qFatal("%s", qPrintable(addSet.lastError().text()));
        for (const cbc::CatalogueEntry &entry : cbc::catalogue()) {
            addItem.addBindValue(noText);
            addItem.addBindValue(entry.code);
            addItem.addBindValue(entry.name);
            addItem.addBindValue(QString::number(random->bounded(10, 3000) / 10.0, 'f', 1));
            addItem.addBindValue(random->bounded(8) == 0 ? u"↑"_s : QString());
            addItem.addBindValue(entry.unit);
            addItem.addBindValue(entry.range);
            if (!addItem.exec())
                qFatal("%s", qPrintable(addItem.lastError().text()));
        }
        if (no % 100000 == 0)
            std::fprintf(stderr, "  %d case records\n", no);
    }
    transaction.commit();
    cbc::execSql(db, u"ANALYZE"_s);
}

void buildDatabaseOnce()
{
    const QString file = databaseFile();
    if (QFile::exists(file))
        return;
    QDir().mkpath(cacheDir());
    const QString building = file + u".building"_s;
    QFile::remove(building);
    std::fprintf(stderr, "Building %s (once)...\n", qPrintable(file));
    QElapsedTimer timer;
    timer.start();
    const cbc::ConnectionSpec spec = cbc::ConnectionSpec::sqlite(building);
    cbc::DataStore::createDatabase(spec, cbc::catalogueRanges());
    const QString name = cbc::openConnection(spec, u"bench-build"_s, false);
    fill(QSqlDatabase::database(name));
    cbc::closeConnection(name);
    if (!QFile::rename(building, file))
        qFatal("cannot move the built database into place");
    std::fprintf(stderr, "Built in %.0f s\n", timer.elapsed() / 1000.0);
}

// The PostgreSQL copy of the same data, when CBCDESK_BENCH_POSTGRES names a server's database.
const char *kCaseColumns = R"(no, name, sex, age, "date", keshi, jianchayisheng, chaoshenghao, "PatientID", blh, yongyao)";
const char *kSetColumns = R"(id, hao, "RBC", "PLT", "WBC", id2, riqi)";
const char *kItemColumns = R"("ID", hao, name, name1, jiegou, fx, danwei, fanwei)";

// One table from the SQLite file into the server: sqlite3's CSV piped into psql's COPY.
void copyTable(const cbc::ConnectionSpec &spec, const char *table, const char *columns)
{
    QProcess reader, writer;
    reader.setStandardOutputProcess(&writer);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"PGHOST"_s, spec.host);
    env.insert(u"PGPORT"_s, QString::number(spec.port));
    env.insert(u"PGUSER"_s, spec.user);
    env.insert(u"PGDATABASE"_s, spec.databaseName);
    writer.setProcessEnvironment(env);
    writer.setProcessChannelMode(QProcess::ForwardedChannels);
    writer.start(u"psql"_s, {u"-X"_s, u"-q"_s, u"-v"_s, u"ON_ERROR_STOP=1"_s, u"-c"_s,
                             u"\\copy %1 (%2) from pstdin with (format csv)"_s.arg(QString::fromLatin1(table),
                                                                                 QString::fromLatin1(columns))});
    reader.start(u"sqlite3"_s, {u"-csv"_s, databaseFile(),
                                u"SELECT %1 FROM %2"_s.arg(QString::fromLatin1(columns), QString::fromLatin1(table))});
    if (!reader.waitForFinished(-1) || reader.exitCode() != 0)
        qFatal("sqlite3 failed reading %s: %s", table, reader.readAllStandardError().constData());
    writer.closeWriteChannel();
    if (!writer.waitForFinished(-1) || writer.exitCode() != 0)
        qFatal("psql failed copying %s", table);
}

void loadIntoPostgresOnce(const cbc::ConnectionSpec &spec)
{
    const bool hasSchema = cbc::databaseExists(spec);
    qint64 cases = 0;
    if (hasSchema) {
        const QString probe = cbc::openConnection(spec, u"bench-probe"_s, false);
        QSqlQuery count = cbc::execSql(QSqlDatabase::database(probe), u"SELECT count(*) FROM x"_s);
        cases = count.next() ? count.value(0).toLongLong() : 0;
        count.finish();
        count = QSqlQuery();
        cbc::closeConnection(probe);
    }
    if (cases == caseCount())
        return;
    if (hasSchema)
        qFatal("%s holds %lld case records, not %d: give the benchmark an empty database",
               qPrintable(spec.describe()), static_cast<long long>(cases), caseCount());
    std::fprintf(stderr, "Copying the records into %s (once)...\n", qPrintable(spec.describe()));
    QElapsedTimer timer;
    timer.start();
    cbc::DataStore::createDatabase(spec, cbc::catalogueRanges());
    copyTable(spec, "x", kCaseColumns);
    copyTable(spec, "shuju", kSetColumns);
    copyTable(spec, "bl_suju", kItemColumns);
    const QString name = cbc::openConnection(spec, u"bench-load"_s, false);
    {
        QSqlDatabase db = QSqlDatabase::database(name);
        // The keys came with the rows: the sequences continue after them.
        for (const auto &[table, key] : {std::pair{"x", "no"}, std::pair{"shuju", "id"}, std::pair{"bl_suju", "ID"}})
            cbc::execSql(db, u"SELECT setval(pg_get_serial_sequence('%1', '%2'), (SELECT max(%3) FROM %1))"_s.arg(
                                 QString::fromLatin1(table), QString::fromLatin1(key),
                                 cbc::Schema::quote(QString::fromLatin1(key))));
        cbc::execSql(db, u"ANALYZE"_s);
    }
    cbc::closeConnection(name);
    std::fprintf(stderr, "Copied in %.0f s\n", timer.elapsed() / 1000.0);
}

enum class Indexes { Ours, None };

// A database the measurements run on, opened once.
struct Engine
{
    std::string name;
    std::unique_ptr<cbc::DataStore> store;
    // PostgreSQL: the same database through sessions told to use no index (every connection the store
    // opens, its datasets' reading connections too), and to start every table scan at the table's
    // first page: a scan otherwise starts where the last one was left, and a cursor left after its first
    // rows would leave the next one right at the rows it looks for. SQLite has none: its statements are
    // told instead.
    std::unique_ptr<cbc::DataStore> storeWithoutIndexes;

    cbc::DataStore &storeFor(Indexes indexes)
    {
        return indexes == Indexes::None && storeWithoutIndexes ? *storeWithoutIndexes : *store;
    }

    // SQLite: the same statement, told to use no index of its first table.
    void prepare(cbc::Dataset &dataset, Indexes indexes) const
    {
        if (indexes == Indexes::Ours || storeWithoutIndexes)
            return;
        QString statement = dataset.statement();
        static const QRegularExpression fromTable(u"(?i)(\\bfrom\\s+\\w+)"_s);
        statement.replace(fromTable, u"\\1 NOT INDEXED"_s);
        const QStringList lines = statement.split(u'\n');
        dataset.setStatement(lines.first());
        for (qsizetype i = 1; i < lines.size(); ++i)
            dataset.addLine(lines[i]);
    }
};

std::vector<Engine> &engines()
{
    static std::vector<Engine> opened;
    return opened;
}

std::unique_ptr<cbc::DataStore> openWithoutIndexScans(const cbc::ConnectionSpec &spec)
{
    auto store = std::make_unique<cbc::DataStore>(spec);
    QSqlDatabase db = store->database();
    db.close();
    // libpq hands these to the server at every connection made from this one, clones included.
    db.setConnectOptions(db.connectOptions()
                         + u";options='-c enable_indexscan=off -c enable_indexonlyscan=off -c enable_bitmapscan=off "
                           "-c synchronize_seqscans=off'"_s);
    if (!db.open())
        qFatal("%s", qPrintable(db.lastError().text()));
    return store;
}

// Opening brings the schema up to date: the time of the upgrade steps a copy still lacked.
std::unique_ptr<cbc::DataStore> openTimed(const char *engine, const cbc::ConnectionSpec &spec)
{
    QElapsedTimer timer;
    timer.start();
    auto store = std::make_unique<cbc::DataStore>(spec);
    std::fprintf(stderr, "%s opened (schema brought up to date) in %.1f s\n", engine, timer.elapsed() / 1000.0);
    return store;
}

void openEngines()
{
    engines().push_back({"SQLite", openTimed("SQLite", cbc::ConnectionSpec::sqlite(databaseFile())), {}});
    const QString server = qEnvironmentVariable("CBCDESK_BENCH_POSTGRES");
    if (server.isEmpty())
        return;
    const cbc::ConnectionSpec spec = cbc::ConnectionSpec::fromUrl(server);
    loadIntoPostgresOnce(spec);
    engines().push_back({"PostgreSQL", openTimed("PostgreSQL", spec), openWithoutIndexScans(spec)});
}

// From the statement to the list model's first screen (the rows a list of 40 lines shows). The
// case-record list is read in the order the window's search gives it.
void openIntoModel(const Engine &engine, cbc::Dataset &dataset, Indexes indexes, cbc::DatasetModel &model,
                   const QString &order = {})
{
    engine.prepare(dataset, indexes);
    if (!order.isEmpty())
        dataset.setListOrder(order);
    dataset.open();
    benchmark::DoNotOptimize(model.index(std::min(model.rowCount(), 40) - 1, 0).data());
}

// The statement of a search without the lines that look names up by their pieces: the plain LIKE,
// which reads every record of the span.
void withoutNamePieces(cbc::Dataset &dataset)
{
    const QStringList lines = dataset.statement().split(u'\n');
    dataset.setStatement(lines.first());
    for (qsizetype i = 1; i < lines.size(); ++i)
        if (!lines[i].contains(u"cbcdesk_name_piece"_s))
            dataset.addLine(lines[i]);
}

enum class NameIndex { Used, Left };

void search(benchmark::State &state, Engine &engine, cbc::CaseSearch search, Indexes indexes,
            NameIndex nameIndex = NameIndex::Used)
{
    cbc::Dataset &cases = engine.storeFor(indexes).caseRecords();
    cbc::DatasetModel model(cases, {{u"姓名"_s, u"name"_s}, {u"检查日期"_s, u"date"_s}});
    qint64 rows = 0;
    for (auto _ : state) {
        cbc::applyCaseSearch(cases, search);
        if (nameIndex == NameIndex::Left)
            withoutNamePieces(cases);
        openIntoModel(engine, cases, indexes, model, cbc::tables::CaseRecord::date);
        rows = model.rowCount();
    }
    state.counters[u"rows"_s.toStdString()] = double(rows);
}

cbc::CaseSearch lastDays(int days)
{
    return cbc::CaseSearch::lastDays(days, kLastDay);
}

template<typename Filter>
cbc::CaseSearch defaultWith(Filter filter, const QString &text)
{
    cbc::CaseSearch s = lastDays(3);
    s.*filter = text;
    return s;
}

cbc::CaseSearch nameOver(int days, const QString &name = u"小明"_s)
{
    cbc::CaseSearch s = lastDays(days);
    s.name = name;
    return s;
}

// A click on a case record of the last week (its result sets, and the items of the first).
void caseRecordClick(benchmark::State &state, Engine &engine, Indexes indexes)
{
    cbc::DataStore &store = engine.storeFor(indexes);
    cbc::Dataset &cases = store.caseRecords();
    cbc::applyCaseSearch(cases, lastDays(7));
    cases.open();
    cbc::DatasetModel sets(store.resultSets(), {{u"ID"_s, u"id2"_s}});
    cbc::DatasetModel items(store.resultItems(), {{u"项目名"_s, u"name1"_s}});
    for (auto _ : state) {
        cbc::listResultSetsOfCurrentCase(store);
        if (indexes == Indexes::None && !engine.storeWithoutIndexes) {
            engine.prepare(store.resultSets(), indexes);
            store.resultSets().open();
        }
        cbc::listItemsOfCurrentResultSet(store);
        openIntoModel(engine, store.resultItems(), indexes, items);
        benchmark::DoNotOptimize(sets.rowCount());
    }
}

void resultSetClick(benchmark::State &state, Engine &engine, Indexes indexes)
{
    cbc::DataStore &store = engine.storeFor(indexes);
    cbc::Dataset &cases = store.caseRecords();
    cbc::applyCaseSearch(cases, lastDays(7));
    cases.open();
    cbc::listResultSetsOfCurrentCase(store);
    cbc::DatasetModel items(store.resultItems(), {{u"项目名"_s, u"name1"_s}});
    for (auto _ : state) {
        cbc::listItemsOfCurrentResultSet(store);
        openIntoModel(engine, store.resultItems(), indexes, items);
        if (items.rowCount() != 20)
            state.SkipWithError("a result set holds 20 items");
    }
}

void registerAll()
{
    using S = cbc::CaseSearch;
    const std::pair<const char *, S> searches[] = {
        {"DefaultSearch", lastDays(3)},
        {"Filter/department", defaultWith(&S::department, u"内科"_s)},
        {"Filter/testNumber", defaultWith(&S::testNumber, u"T0999000"_s)},
        {"Filter/caseNumber", defaultWith(&S::caseNumber, u"B0999000"_s)},
        {"Filter/sampleType", defaultWith(&S::sampleType, u"外科"_s)},
        {"Filter/doctor", defaultWith(&S::doctor, u"李四"_s)},
        {"Filter/bed", defaultWith(&S::bed, u"12"_s)},
        {"NameSearch/oneYear", nameOver(365)},
        {"NameSearch/tenYears", nameOver(kDays)},
        {"TenYearSearch", lastDays(kDays)},
    };
    // Names over ten years: common ones (小明 is the given name of one record in 28, 王 the surname of
    // one in 20, 张小明 of one in 560) and rare ones (held by no record: every record of the span is
    // looked at without an index), each with and without the index of the names' pieces.
    const std::pair<const char *, S> names[] = {
        {"Name/threeDays/common2", nameOver(3)},
        {"Name/tenYears/common2", nameOver(kDays)},
        {"Name/tenYears/rare2", nameOver(kDays, u"欧阳"_s)},
        {"Name/tenYears/common3", nameOver(kDays, u"张小明"_s)},
        {"Name/tenYears/rare3", nameOver(kDays, u"张小欧"_s)},
        {"Name/tenYears/common1", nameOver(kDays, u"王"_s)},
        {"Name/tenYears/rare1", nameOver(kDays, u"欧"_s)},
    };
    const std::pair<const char *, NameIndex> nameIndexUses[] = {{"/pieces", NameIndex::Used}, {"/plainLike", NameIndex::Left}};
    const std::pair<const char *, Indexes> indexUses[] = {{"/ours", Indexes::Ours}, {"/noIndex", Indexes::None}};
    for (Engine &engine : engines()) {
        const std::string prefix = engine.name + '/';
        for (const auto &[name, s] : searches)
            for (const auto &[suffix, indexes] : indexUses)
                benchmark::RegisterBenchmark((prefix + name + suffix).c_str(),
                                             [&engine, s, indexes](benchmark::State &st) { search(st, engine, s, indexes); })
                    ->Unit(benchmark::kMillisecond);
        for (const auto &[name, s] : names)
            for (const auto &[suffix, use] : nameIndexUses)
                benchmark::RegisterBenchmark((prefix + name + suffix).c_str(),
                                             [&engine, s, use](benchmark::State &st) { search(st, engine, s, Indexes::Ours, use); })
                    ->Unit(benchmark::kMillisecond);
        for (const auto &[suffix, indexes] : indexUses) {
            benchmark::RegisterBenchmark((prefix + "CaseRecordClick" + suffix).c_str(),
                                         [&engine, indexes](benchmark::State &st) { caseRecordClick(st, engine, indexes); })
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark((prefix + "ResultSetClick" + suffix).c_str(),
                                         [&engine, indexes](benchmark::State &st) { resultSetClick(st, engine, indexes); })
                ->Unit(benchmark::kMillisecond);
        }
    }
}

// Memory a held row costs: every row of a ten-year search fetched into the list.
long residentKilobytes()
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

void reportMemoryPerRow(Engine &engine)
{
    cbc::Dataset &cases = engine.store->caseRecords();
    cbc::DatasetModel model(cases, {{u"姓名"_s, u"name"_s}});
#ifdef __GLIBC__
    malloc_trim(0); // what an earlier measurement freed must not be counted as reused for free
#endif
    const long before = residentKilobytes();
    cbc::applyCaseSearch(cases, lastDays(kDays));
    QElapsedTimer timer;
    timer.start();
    cases.open();
    const qint64 firstScreen = timer.elapsed();
    while (model.canFetchMore({}))
        model.fetchMore({});
    const qint64 all = timer.elapsed();
    const long after = residentKilobytes();
    std::printf("%s ten-year search: first screen %lld ms, all %d rows held after %lld ms, %.0f bytes per row held\n",
                engine.name.c_str(), static_cast<long long>(firstScreen), model.rowCount(), static_cast<long long>(all),
                model.rowCount() ? (after - before) * 1024.0 / model.rowCount() : 0.0);
    cases.close();
}

// Beside a ten-year list, as the window works on it: the list located after its first screen, Ctrl+End
// and jumps, typing into the current record, 保存, 新建病历 and 删除, and a walk over the whole list;
// times and resident memory once each (what is written is removed again, history rows included).
class TenYearList
{
public:
    explicit TenYearList(Engine &engine)
        : m_engine(engine)
        , m_store(*engine.store)
        , m_editing(m_store)
        , m_cases(m_store.caseRecords())
        , m_model(m_cases, {{u"姓名"_s, u"name"_s}, {u"检查日期"_s, u"date"_s}})
    {
    }

    void run()
    {
#ifdef __GLIBC__
        malloc_trim(0);
#endif
        const long login = residentKilobytes();
        const qint64 historyBefore = lastHistoryId();
        const double firstScreen = timed([&] {
            m_editing.search(lastDays(kDays));
            showScreen(0);
        });
        const double locate = timed([&] { m_cases.locate(); });
        print("first screen %.1f ms, then its length (%d rows) in %.1f ms", firstScreen, m_cases.rowCount(), locate);
        const double ctrlEnd = timed([&] { jumpTo(m_cases.rowCount() - 1); });
        const bool lastIsLast = m_cases.value(cbc::tables::CaseRecord::key) == lastKeyOfTenYears();
        const double middle = timed([&] { jumpTo(m_cases.rowCount() / 2); });
        double farthest = 0;
        for (int i = 1; i <= 5; ++i)
            farthest = std::max(farthest, timed([&] { jumpTo(int(m_cases.rowCount() * (i / 6.0))); }));
        print("Ctrl+End %.1f ms (%s), to the middle %.1f ms, five more jumps at most %.1f ms", ctrlEnd,
              lastIsLast ? "the real last row" : "NOT the last row", middle, farthest);
        writes();
        walk(login);
        m_cases.close();
        cbc::execSql(m_store.database(), u"DELETE FROM %1 WHERE %2 > :before"_s.arg(cbc::tables::History::table,
                                                                                  cbc::tables::History::key),
                     {{u":before"_s, historyBefore}});
    }

private:
    template<typename Step>
    static double timed(const Step &step)
    {
        QElapsedTimer timer;
        timer.start();
        step();
        return timer.nsecsElapsed() / 1e6;
    }

    template<typename... Args>
    void print(const char *format, Args... args)
    {
        std::printf("%s ten-year list: ", m_engine.name.c_str());
        std::printf(format, args...);
        std::printf("\n");
        std::fflush(stdout);
    }

    // What a list of 40 lines shows from row first on.
    void showScreen(int first)
    {
        const int last = std::min(first + 40, m_model.rowCount());
        for (int row = first; row < last; ++row)
            benchmark::DoNotOptimize(m_model.index(row, 0).data());
    }

    void jumpTo(int row)
    {
        m_cases.moveTo(row);
        showScreen(std::max(0, row - 39));
    }

    qint64 lastHistoryId()
    {
        QSqlQuery query = cbc::execSql(m_store.database(), u"SELECT MAX(%1) FROM %2"_s.arg(cbc::tables::History::key,
                                                                                         cbc::tables::History::table));
        return cbc::nextRow(query) ? query.value(0).toLongLong() : 0;
    }

    QVariant lastKeyOfTenYears()
    {
        QSqlQuery query = cbc::execSql(
            m_store.database(), u"SELECT no FROM x WHERE \"date\" BETWEEN :from AND :to ORDER BY \"date\" DESC, no DESC LIMIT 1"_s,
            {{u":from"_s, kLastDay.addDays(-kDays).toString(Qt::ISODate)}, {u":to"_s, kLastDay.toString(Qt::ISODate)}});
        return cbc::nextRow(query) ? query.value(0) : QVariant();
    }

    void writes()
    {
        const QString name = cbc::tables::CaseRecord::name;
        double typing = 0, save = 0, create = 0, remove = 0;
        jumpTo(m_cases.rowCount() / 2);
#ifdef __GLIBC__
        malloc_trim(0);
#endif
        const long before = residentKilobytes();
        constexpr int kRounds = 5;
        for (int round = 0; round < kRounds; ++round) {
            const QString stored = m_cases.text(name);
            typing = std::max(typing, timed([&] { m_cases.setValue(name, stored + u"甲"_s); }));
            save = std::max(save, timed([&] { m_editing.save(kLastDay); }));
            m_cases.setValue(name, stored);
            m_editing.save(kLastDay);
            create = std::max(create, timed([&] { m_editing.newCaseRecord(kLastDay); }));
            remove = std::max(remove, timed([&] { m_cases.remove(); }));
            m_editing.save(kLastDay);
            jumpTo(m_cases.rowCount() / 2 + round);
        }
#ifdef __GLIBC__
        malloc_trim(0);
#endif
        const long after = residentKilobytes();
        print("at most of %d: typing %.1f ms, 保存 %.1f ms, 新建病历 %.1f ms, 删除 %.1f ms; memory %+.1f MB", kRounds,
              typing, save, create, remove, (after - before) / 1024.0);
    }

    // Scrolled from the first screen to the last, a screen at a time.
    void walk(long login)
    {
        const double all = timed([&] {
            for (int first = 0; first < m_model.rowCount(); first += 40)
                showScreen(first);
        });
#ifdef __GLIBC__
        malloc_trim(0);
#endif
        print("scrolled through all %d rows in %.0f ms; resident memory %+.1f MB against after login",
              m_model.rowCount(), all, (residentKilobytes() - login) / 1024.0);
    }

    Engine &m_engine;
    cbc::DataStore &m_store;
    cbc::RecordEditing m_editing;
    cbc::Dataset &m_cases;
    cbc::DatasetModel m_model;
};

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    buildDatabaseOnce();
    openEngines();
    benchmark::Initialize(&argc, argv);
    registerAll();
    benchmark::RunSpecifiedBenchmarks();
    if (!qEnvironmentVariableIsSet("CBCDESK_BENCH_NO_LISTS"))
        for (Engine &engine : engines())
            TenYearList(engine).run();
    if (!qEnvironmentVariableIsSet("CBCDESK_BENCH_NO_MEMORY"))
        for (Engine &engine : engines())
            reportMemoryPerRow(engine);
    engines().clear();
    benchmark::Shutdown();
    return 0;
}
