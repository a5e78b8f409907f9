// The analyzer simulator: its transmissions carry what it says they carry, in the layout the import
// reads, and it stops sending while the line says XOFF.
#include "analyzer/catalogue.h"
#include "pty.h"
#include "simulatedtransmission.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <numeric>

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
    void histogramsMatchTheValues();
    void faultsChangeWhatIsSent();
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
    cbc::sim::TransmissionGenerator generator(7);
    int withEndTexts = 0;
    for (int i = 0; i < 300; ++i) {
        generator.setEndTextsInData(i % 2 == 1);
        const cbc::sim::Transmission t = generator.next(kMeasured);
        const QByteArray &bytes = t.bytes;
        QVERIFY(!bytes.contains('\x11') && !bytes.contains('\x13'));
        const qsizetype rbc = bytes.indexOf(blockMarker("RBC"));
        const qsizetype plt = bytes.indexOf(blockMarker("PLT"));
        const qsizetype wbc = bytes.indexOf(blockMarker("WBC"));
        QCOMPARE(rbc, 0);
        QVERIFY(rbc < plt && plt < wbc);
        const std::array<std::tuple<qsizetype, qsizetype, const QList<int> *>, 3> blocks {
            {{rbc, plt, &t.sample.rbc}, {plt, wbc, &t.sample.plt}, {wbc, bytes.size(), &t.sample.wbc}}};
        for (const auto &[marker, next, histogram] : blocks) {
            // The block's own "KRZ" is the last one in front of the next marker: result sections hold none.
            const qsizetype begin = marker + 17;
            const qsizetype end = bytes.lastIndexOf("KRZ", next - 1);
            QVERIFY(end >= begin);
            const QByteArray data = bytes.mid(begin, end - begin);
            QCOMPARE(decode(data), *histogram);
            if (i % 2 == 1) {
                QVERIFY(data.contains("KRZ") && data.contains("E:"));
                ++withEndTexts;
            }
        }
    }
    QCOMPARE(withEndTexts, 450);
}

// The histograms look like the values reported: the RBC peak at MCV and the PLT peak near MPV on their
// charts' fL axes, the three WBC populations in the proportions of LYM%, MON% and GRA%, and as many
// channels as the charts' axes have positions.
void TestAnalyzerSim::histogramsMatchTheValues()
{
    cbc::sim::TransmissionGenerator generator(5);
    for (int i = 0; i < 100; ++i) {
        const cbc::sim::Sample s = generator.nextSample(kMeasured);
        QCOMPARE(s.rbc.size(), 713);
        QCOMPARE(s.plt.size(), 513);
        QCOMPARE(s.wbc.size(), 513);
        const auto number = [&](int position) { return s.values[size_t(position)].toDouble(); };
        // The highest channel of the curve smoothed over 21 channels, so that counting noise does not move it.
        const auto peak = [](const QList<int> &values) {
            qsizetype best = 0;
            double bestSum = -1;
            for (qsizetype c = 10; c + 10 < values.size(); ++c) {
                const double sum = std::accumulate(values.cbegin() + c - 10, values.cbegin() + c + 11, 0.0);
                if (sum > bestSum) {
                    bestSum = sum;
                    best = c;
                }
            }
            return best;
        };
        if (s.values[12] != u"----"_s) // MCV
            QVERIFY2(qAbs(peak(s.rbc) - cbc::sim::rbcChannel(number(12))) < 12, qPrintable(s.values[12]));
        if (s.values[17] != u"----"_s) // MPV
            QVERIFY2(qAbs(peak(s.plt) - cbc::sim::pltChannel(number(17))) < 25, qPrintable(s.values[17]));
        // Lymphocytes up to 115 fL, monocytes to 200, granulocytes beyond.
        if (s.values[4] != u"----"_s && s.values[6] != u"----"_s) {
            const auto area = [&](int from, int to) { return std::accumulate(s.wbc.cbegin() + from, s.wbc.cbegin() + to, 0.0); };
            const double lym = area(0, 115), gra = area(200, 513);
            QVERIFY2(qAbs(lym / (lym + gra) - number(4) / (number(4) + number(6))) < 0.08,
                     qPrintable(u"%1 %2"_s.arg(s.values[4], s.values[6])));
        }
        // The granulocytes reach far along the WBC axis.
        QVERIFY(std::accumulate(s.wbc.cbegin() + 400, s.wbc.cend(), 0) > 0);
    }
}

// The faults of the line: the first transmission without its WBC block, starting inside its PLT block,
// or with a damaged PLT marker.
void TestAnalyzerSim::faultsChangeWhatIsSent()
{
    using cbc::sim::Fault;
    cbc::sim::TransmissionGenerator generator(8);
    const cbc::sim::Sample s = generator.nextSample(kMeasured);
    const QByteArray whole = cbc::sim::layOut(s, "HEMA-ANALYZER");
    const QByteArray wbcPiece = whole.mid(whole.indexOf("HEMA-ANALYZER_WBC"));
    QCOMPARE(cbc::sim::layOut(s, "HEMA-ANALYZER", Fault::LostWbcBlock), whole.left(whole.indexOf("HEMA-ANALYZER_WBC")));
    const QByteArray late = cbc::sim::layOut(s, "HEMA-ANALYZER", Fault::LateStart);
    QVERIFY(whole.endsWith(late));
    QVERIFY(late.endsWith(wbcPiece));
    QVERIFY(!late.contains("HEMA-ANALYZER_PLT") && !late.contains("HEMA-ANALYZER_RBC"));
    QVERIFY(late.size() > wbcPiece.size() + 300); // the PLT result section and part of its block
    QByteArray damaged = cbc::sim::layOut(s, "HEMA-ANALYZER", Fault::DamagedMarker);
    QVERIFY(!damaged.contains("HEMA-ANALYZER_PLT"));
    QCOMPARE(damaged.replace("HEMA-ANALYZER_PLU", "HEMA-ANALYZER_PLT"), whole);
}

void TestAnalyzerSim::resultSectionsCarryTheValues()
{
    for (const auto &t : transmissions(11, 100)) {
        const QByteArray &bytes = t.bytes;
        for (const bool isWbc : {false, true}) {
            const qsizetype next = isWbc ? bytes.size() : bytes.indexOf(blockMarker("WBC"));
            const qsizetype begin = bytes.lastIndexOf("KRZ", next - 1) + 3;
            const qsizetype end = bytes.indexOf("E:", begin);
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
