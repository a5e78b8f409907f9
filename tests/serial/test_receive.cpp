// End to end: the analyzer simulator sends over a virtual serial line, cbcdesk receive stores what
// arrives, and the database holds exactly the result sets the simulator sent.
#include "analyzer/catalogue.h"
#include "analyzer/transmission.h"
#include "records/datastore.h"
#include "simulatedtransmission.h"
#include "caserecords.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QString kCbcdesk = QStringLiteral(CBCDESK_BIN);
const QString kSim = QStringLiteral(CBCDESK_ANALYZER_SIM);

// A data folder with one user and one case record.
struct DataFolder
{
    QTemporaryDir dir;
    QString root = dir.filePath(u"data"_s);
    QString recordNo;

    DataFolder()
    {
        QProcess init;
        init.start(kCbcdesk, {u"init"_s, u"--data-dir"_s, root, u"--user"_s, u"lab"_s});
        init.write("Lab-pass-1\n");
        init.closeWriteChannel();
        init.waitForFinished();
        cbc::DataStore store(cbc::ConnectionSpec::sqlite(root + u"/shuju/main.db"_s));
        recordNo = caserecords::post(store, u"end to end"_s);
    }
};

// Two pseudo terminals joined by socat: the analyzer's end and the workstation's end.
struct SerialPair
{
    QProcess socat;
    QString analyzerEnd, workstationEnd;
    bool ready = false;

    explicit SerialPair(const QTemporaryDir &dir)
        : analyzerEnd(dir.filePath(u"ttyANALYZER"_s))
        , workstationEnd(dir.filePath(u"ttyWORKSTATION"_s))
    {
        socat.start(u"socat"_s, {u"pty,raw,echo=0,link="_s + analyzerEnd, u"pty,raw,echo=0,link="_s + workstationEnd});
        ready = QTest::qWaitFor([&] { return QFileInfo::exists(analyzerEnd) && QFileInfo::exists(workstationEnd); }, 5000);
    }
    ~SerialPair()
    {
        socat.terminate();
        socat.waitForFinished();
    }
};

// Starts cbcdesk receive on the workstation's end of the line, what it prints going to `printed`;
// returns once it has opened the port (or ended).
void startReceive(QProcess &receive, const DataFolder &data, const SerialPair &line, const QFile &printed,
                  const QStringList &more = {})
{
    receive.setStandardOutputFile(printed.fileName());
    receive.start(kCbcdesk, QStringList{u"receive"_s, u"--data-dir"_s, data.root, u"--port"_s, line.workstationEnd,
                                        u"--record"_s, data.recordNo} + more);
    if (receive.waitForStarted())
        (void)QTest::qWaitFor([&] { return printed.size() > 0 || receive.state() != QProcess::Running; }, 10000);
}

} // namespace

class TestReceive : public QObject
{
    Q_OBJECT

private slots:
    void storesWhatTheAnalyzerSends();
    void countsWhatWasNotStored();
    void stopSignalStoresTheImportUnderWay();
    void refusals_data();
    void refusals();
};

void TestReceive::storesWhatTheAnalyzerSends()
{
    // A long run (a soak) sets CBCDESK_SOAK_COUNT, and QTEST_FUNCTION_TIMEOUT past Qt Test's five
    // minutes; the transmissions follow each other 6 s apart.
    const int kCount = std::max(2, qEnvironmentVariableIntValue("CBCDESK_SOAK_COUNT"));
    constexpr int kIntervalS = 6;
    DataFolder data;
    QVERIFY(!data.recordNo.isEmpty());
    SerialPair line(data.dir);
    QVERIFY(line.ready);

    // What receive prints goes to a file: a pipe nobody reads while the simulator runs would fill up
    // and hold the command.
    QFile printed(data.dir.filePath(u"receive.txt"_s));
    QProcess receive;
    receive.setStandardOutputFile(printed.fileName());
    receive.start(kCbcdesk, {u"receive"_s, u"--data-dir"_s, data.root, u"--port"_s, line.workstationEnd, u"--record"_s,
                             data.recordNo, u"--count"_s, QString::number(kCount)});
    QVERIFY(receive.waitForStarted());
    QVERIFY(QTest::qWaitFor([&] { return printed.size() > 0 || receive.state() != QProcess::Running; }, 10000));
    QVERIFY2(receive.state() == QProcess::Running, receive.readAllStandardError().constData());

    QProcess sim;
    sim.start(kSim, {u"--port"_s, line.analyzerEnd, u"--count"_s, QString::number(kCount), u"--interval"_s, QString::number(kIntervalS),
                     u"--seed"_s, u"21"_s, u"--time"_s, u"2024-05-01T08:00:00"_s, u"--end-texts"_s});
    QVERIFY(sim.waitForFinished((kIntervalS + 5) * 1000 * kCount));
    QCOMPARE(sim.exitCode(), 0);
    QVERIFY(receive.waitForFinished(30000));
    QCOMPARE(receive.exitCode(), 0);

    cbc::sim::TransmissionGenerator generator(21);
    generator.setEndTextsInData(true); // "KRZ" and "E:" among the histogram values
    cbc::DataStore store(cbc::ConnectionSpec::sqlite(data.root + u"/shuju/main.db"_s));
    QSqlQuery rows(store.database());
    QVERIFY(rows.exec(u"SELECT id, hao, id2, riqi, RBC, PLT, WBC FROM shuju ORDER BY id"_s));
    int n = 0;
    for (; rows.next(); ++n) {
        QVERIFY(n < kCount); // nothing stored twice
        const cbc::sim::Sample sent = generator.nextSample(QDateTime(QDate(2024, 5, 1), QTime(8, 0)).addSecs(kIntervalS * n));
        QCOMPARE(rows.value(1).toString(), data.recordNo);
        QCOMPARE(rows.value(2).toString(), sent.sampleId);
        QCOMPARE(rows.value(3).toString(), sent.date);
        // Every byte of the three histograms arrived, as the reception writes them down.
        QCOMPARE(rows.value(4).toString(), cbc::escapeReceived(cbc::sim::encodeHistogram(sent.rbc)));
        QCOMPARE(rows.value(5).toString(), cbc::escapeReceived(cbc::sim::encodeHistogram(sent.plt)));
        QCOMPARE(rows.value(6).toString(), cbc::escapeReceived(cbc::sim::encodeHistogram(sent.wbc)));

        QSqlQuery items(store.database());
        QVERIFY(items.prepare(u"SELECT name, jiegou FROM bl_suju WHERE hao = :hao ORDER BY ID"_s));
        items.bindValue(u":hao"_s, rows.value(0).toString());
        QVERIFY(items.exec());
        for (int p = 0; p < cbc::kCatalogueSize; ++p) {
            QVERIFY(items.next());
            QCOMPARE(items.value(0).toString(), cbc::catalogue()[size_t(p)].code);
            QCOMPARE(items.value(1).toString(), sent.values[size_t(p)]);
        }
        QVERIFY(!items.next());
    }
    QCOMPARE(n, kCount);
    QVERIFY(QDir(data.root + u"/captures"_s).isEmpty(QDir::Files)); // no transmission failed to import
}

// A transmission that cannot be imported counts towards --count, is named as not stored, and makes the
// command end with status 1.
void TestReceive::countsWhatWasNotStored()
{
    DataFolder data;
    SerialPair line(data.dir);
    QVERIFY(line.ready);
    QFile printed(data.dir.filePath(u"receive.txt"_s));
    QProcess receive;
    startReceive(receive, data, line, printed, {u"--count"_s, u"2"_s});
    QVERIFY2(receive.state() == QProcess::Running, receive.readAllStandardError().constData());

    QProcess sim;
    sim.start(kSim, {u"--port"_s, line.analyzerEnd, u"--count"_s, u"2"_s, u"--interval"_s, u"1"_s, u"--seed"_s, u"4"_s,
                     u"--fault"_s, u"damaged-marker"_s});
    QVERIFY(sim.waitForFinished(20000));
    QCOMPARE(sim.exitCode(), 0);
    QVERIFY(receive.waitForFinished(30000));
    QCOMPARE(receive.exitCode(), 1);
    QVERIFY(printed.open(QIODevice::ReadOnly));
    const QString out = QString::fromUtf8(printed.readAll());
    QVERIFY2(out.contains(u"已导入 1 个样本，未导入 1 个样本"_s), qPrintable(out));
    QVERIFY(out.contains(u"样本未导入"_s));
    QCOMPARE(QDir(data.root + u"/captures"_s).entryList(QDir::Files).size(), 1);
}

// SIGTERM while an import is under way: its remaining stages run at once, the result set is stored,
// then the command ends.
void TestReceive::stopSignalStoresTheImportUnderWay()
{
    DataFolder data;
    SerialPair line(data.dir);
    QVERIFY(line.ready);
    QFile printed(data.dir.filePath(u"receive.txt"_s));
    QProcess receive;
    startReceive(receive, data, line, printed);
    QVERIFY2(receive.state() == QProcess::Running, receive.readAllStandardError().constData());

    QProcess sim;
    sim.start(kSim, {u"--port"_s, line.analyzerEnd, u"--count"_s, u"1"_s, u"--interval"_s, u"1"_s, u"--seed"_s, u"4"_s});
    QVERIFY(sim.waitForFinished(20000));
    QTest::qWait(300); // the last chunk reaches the command; its stages would take seconds yet
    receive.terminate();
    QVERIFY(receive.waitForFinished(5000));
    QCOMPARE(receive.exitStatus(), QProcess::NormalExit);
    QCOMPARE(receive.exitCode(), 0);
    QVERIFY(printed.open(QIODevice::ReadOnly));
    const QString out = QString::fromUtf8(printed.readAll());
    QVERIFY2(out.contains(u"已导入 1 个样本，未导入 0 个样本"_s), qPrintable(out));
    cbc::DataStore store(cbc::ConnectionSpec::sqlite(data.root + u"/shuju/main.db"_s));
    QCOMPARE(caserecords::countOf(store, u"SELECT count(*) FROM bl_suju"_s), 20);
    QVERIFY(QDir(data.root + u"/captures"_s).isEmpty(QDir::Files));
}

void TestReceive::refusals_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("message");

    QTest::newRow("a port no device bears") << u"/dev/ttyNoSuchPort9"_s << QString() << u"通讯端口错误"_s;
    QTest::newRow("a device that is not a serial port") << u"/dev/null"_s << QString() << u"通讯端口错误"_s;
    QTest::newRow("no such case record") << u"/dev/null"_s << u"999"_s << u"请选择病历"_s;
}

void TestReceive::refusals()
{
    QFETCH(QString, port);
    QFETCH(QString, record);
    QFETCH(QString, message);

    DataFolder data;
    QProcess receive;
    receive.start(kCbcdesk, {u"receive"_s, u"--data-dir"_s, data.root, u"--port"_s, port, u"--record"_s,
                             record.isEmpty() ? data.recordNo : record});
    QVERIFY(receive.waitForFinished(10000));
    QVERIFY(receive.exitCode() != 0);
    QVERIFY(QString::fromUtf8(receive.readAllStandardError()).startsWith(message));
}

QTEST_GUILESS_MAIN(TestReceive)
#include "test_receive.moc"
