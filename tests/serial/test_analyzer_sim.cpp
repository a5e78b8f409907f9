// The analyzer simulator: its transmissions carry what it says they carry, in the layout the import
// reads, and it stops sending while the line says XOFF.
#include "analyzer/catalogue.h"
#include "pty.h"
#include "simulatedtransmission.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QDateTime kMeasured = QDateTime(QDate(2024, 5, 1), QTime(8, 30));

// A block marker as the simulator lays it out by default.
QByteArray blockMarker(const char *block)
{
    return QByteArray(cbc::kDefaultMarkerPrefix) + '_' + block;
}

// Reads histogram data the way the charts do: a backslash and the character after it are one value
// ("\xHH" takes two hex digits more); every other byte is its own value.
QList<int> decode(const QByteArray &data)
{
    QList<int> out;
    for (qsizetype i = 0; i < data.size(); ++i) {
        if (data[i] != '\\') {
            out.append(static_cast<unsigned char>(data[i]));
        } else if (i + 3 < data.size() && data[i + 1] == 'x') {
            out.append(data.mid(i + 2, 2).toInt(nullptr, 16));
            i += 3;
        } else if (i + 1 < data.size()) {
            out.append(static_cast<unsigned char>(data[++i]));
        }
    }
    return out;
}

QList<cbc::sim::Transmission> transmissions(quint64 seed, int n)
{
    cbc::sim::TransmissionGenerator generator(seed);
    QList<cbc::sim::Transmission> out;
    for (int i = 0; i < n; ++i)
        out.append(generator.next(kMeasured.addSecs(60 * i)));
    return out;
}

// The blanks-separated fields of a result line.
QList<QByteArray> fields(const QByteArray &line)
{
    QList<QByteArray> out = line.simplified().split(' ');
    out.removeAll(QByteArray());
    return out;
}

} // namespace

class TestAnalyzerSim : public QObject
{
    Q_OBJECT

private slots:
    void sameSeedSameSamples();
    void blocksCarryTheHistograms();
    void resultSectionsCarryTheValues();
    void valuesArePlausibleAndSomeOutOfRange();
    void sendsTheSameBytesAndHoldsOnXoff();
};

void TestAnalyzerSim::sameSeedSameSamples()
{
    const auto a = transmissions(42, 5);
    const auto b = transmissions(42, 5);
    const auto c = transmissions(43, 5);
    QStringList ids;
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(a[i].bytes, b[i].bytes);
        QVERIFY(a[i].bytes != c[i].bytes);
        ids.append(a[i].sample.sampleId);
    }
    ids.removeDuplicates();
    QCOMPARE(ids.size(), 5); // a new sample id each time
}

void TestAnalyzerSim::blocksCarryTheHistograms()
{
    for (const auto &t : transmissions(7, 300)) {
        const QByteArray &bytes = t.bytes;
        QVERIFY(!bytes.contains('\x11') && !bytes.contains('\x13'));
        const qsizetype rbc = bytes.indexOf(blockMarker("RBC"));
        const qsizetype plt = bytes.indexOf(blockMarker("PLT"));
        const qsizetype wbc = bytes.indexOf(blockMarker("WBC"));
        QCOMPARE(rbc, 0);
        QVERIFY(rbc < plt && plt < wbc);
        const std::array<std::pair<qsizetype, const QList<int> *>, 3> blocks {
            {{rbc, &t.sample.rbc}, {plt, &t.sample.plt}, {wbc, &t.sample.wbc}}};
        for (const auto &[marker, histogram] : blocks) {
            const qsizetype begin = marker + 17;
            const qsizetype end = bytes.indexOf("KRZ", begin);
            QVERIFY(end > begin);
            const QByteArray data = bytes.mid(begin, end - begin);
            QCOMPARE(decode(data), *histogram);
            QVERIFY2(!data.contains("E:"), "histogram data would end a result section");
        }
        // The first "KRZ" of the whole text ends the RBC block.
        QCOMPARE(bytes.indexOf("KRZ"), bytes.indexOf("KRZ", rbc + 17));
    }
}

void TestAnalyzerSim::resultSectionsCarryTheValues()
{
    for (const auto &t : transmissions(11, 100)) {
        const QByteArray &bytes = t.bytes;
        for (const bool isWbc : {false, true}) {
            const qsizetype marker = bytes.indexOf(isWbc ? blockMarker("WBC") : blockMarker("PLT"));
            const qsizetype begin = bytes.indexOf("KRZ", marker) + 3;
            const qsizetype end = bytes.indexOf("E:", marker);
            QVERIFY(end > begin);
            QByteArray section = bytes.mid(begin, end - begin);
            QVERIFY(section.startsWith("\n\r") && section.endsWith("\n\r")); // lines end LF CR
            QList<QByteArray> lines = section.split('\r');
            lines.removeLast();
            lines.removeFirst(); // the line end of the "KRZ" line
            QCOMPARE(lines.size(), 12);
            for (QByteArray &line : lines) {
                QVERIFY(line.endsWith('\n'));
                line.chop(1);
            }
            QCOMPARE(fields(lines[0]), (QList<QByteArray>{"ID:", t.sample.sampleId.toLatin1()}));
            QVERIFY(lines[1].startsWith("Data:"));
            QCOMPARE(QString::fromLatin1(lines[1].mid(5)), t.sample.date);
            for (int i = 0; i < 10; ++i) {
                const QList<QByteArray> f = fields(lines[2 + i]);
                QCOMPARE(f.size(), 3);
                QCOMPARE(QString::fromLatin1(f[1]), t.sample.values[size_t((isWbc ? 0 : 10) + i)]);
            }
        }
    }
}

void TestAnalyzerSim::valuesArePlausibleAndSomeOutOfRange()
{
    std::array<int, cbc::kCatalogueSize> low {}, high {}, inside {};
    int missing = 0;
    for (const auto &t : transmissions(3, 500)) {
        for (int p = 0; p < cbc::kCatalogueSize; ++p) {
            const QString &value = t.sample.values[size_t(p)];
            if (value == u"----"_s) {
                ++missing;
                continue;
            }
            bool ok = false;
            const double v = value.toDouble(&ok);
            QVERIFY2(ok && v >= 0, qPrintable(value));
            const auto [lower, upper] = cbc::splitRangeText(cbc::catalogue()[size_t(p)].range);
            (v < lower.toDouble() ? low : v > upper.toDouble() ? high : inside)[size_t(p)]++;
        }
    }
    QVERIFY(missing > 5 && missing < 100);
    for (int p = 0; p < cbc::kCatalogueSize; ++p) {
        QVERIFY2(inside[size_t(p)] > 250, qPrintable(cbc::catalogue()[size_t(p)].code)); // mostly in range
        QVERIFY2(low[size_t(p)] + high[size_t(p)] > 0, qPrintable(cbc::catalogue()[size_t(p)].code));
    }
}

void TestAnalyzerSim::sendsTheSameBytesAndHoldsOnXoff()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(u"one.bin"_s);
    const QStringList common {u"--seed"_s, u"9"_s, u"--time"_s, u"2024-05-01T08:30:00"_s};
    QCOMPARE(QProcess::execute(QStringLiteral(CBCDESK_ANALYZER_SIM), common + QStringList{u"--out"_s, file}), 0);
    QFile written(file);
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QByteArray expected = written.readAll();

    Pty pty;
    QVERIFY(pty.isValid());
    QProcess sim;
    sim.start(QStringLiteral(CBCDESK_ANALYZER_SIM),
              common + QStringList{u"--port"_s, pty.devicePath(), u"--count"_s, u"1"_s});
    QVERIFY(sim.waitForStarted());
    QByteArray line = pty.read(5000, 100);
    QVERIFY(!line.isEmpty());
    QVERIFY(pty.write("\x13"_ba)); // XOFF
    line += pty.read(200);         // what was on its way already
    QCOMPARE(pty.read(700), QByteArray()); // then quiet
    QVERIFY(line.size() < expected.size());
    QVERIFY(pty.write("\x11"_ba)); // XON
    QVERIFY(sim.waitForFinished(10000));
    QCOMPARE(sim.exitCode(), 0);
    line += pty.read(1000);
    QCOMPARE(line, expected);
}

QTEST_GUILESS_MAIN(TestAnalyzerSim)
#include "test_analyzer_sim.moc"
