// The staged import against an oracle that knows what was sent. The fuzz input drives a generator of
// analyzer transmissions (whole, truncated, damaged, overlapping, with "KRZ" and "E:" among the
// histogram values, noise and silence between them) delivered at line speed in arbitrary chunkings;
// the stages store into a result store in memory. Then:
//   - every stored result set equals, field for field, one transmission that was generated;
//   - none is stored twice, and they are stored in the order they were sent;
//   - every transmission sent whole is stored;
//   - no result set is left half stored, and the import has ended.
// The oracle reads the transmissions it generated, never the import's cutting rules.

#include "analyzer/catalogue.h"
#include "analyzer/resultstore.h"
#include "analyzer/stagedimport.h"
#include "analyzer/transmission.h"
#include "common/error.h"
#include "link/importdriver.h"

#include <QCoreApplication>
#include <QMap>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

const QByteArray kPrefix = "HEMA-ANALYZER";

[[noreturn]] void fail(const char *what, const QString &detail = QString())
{
    std::fprintf(stderr, "import oracle: %s %s\n", what, qPrintable(detail));
    std::abort();
}

// Reads the fuzz input as a stream of small numbers; past its end every read gives 0.
class Input
{
public:
    Input(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}
    bool atEnd() const { return m_at >= m_size; }
    int byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    int number(int below) { return below <= 1 ? 0 : (byte() << 8 | byte()) % below; }
    QByteArray bytes(int count)
    {
        QByteArray out;
        for (int i = 0; i < count; ++i)
            out += char(byte());
        return out;
    }

private:
    const uint8_t *m_data;
    size_t m_size;
    size_t m_at = 0;
};

// What one generated transmission carries.
struct Sent
{
    QString sampleId;
    QString date; // after "Data:", blank included
    QByteArray rbc, plt, wbc;
    QStringList values; // catalogue order
    QByteArray bytes;
    QList<std::pair<qsizetype, qsizetype>> histogramData; // where in bytes the three blocks' values lie
    bool whole = false; // went out contiguous and unchanged
    bool sampleLineAfterKrz = false; // the result sections begin on the line of their "KRZ"
};

// Histogram data from the input: any byte values, "KRZ" and "E:" among them now and then, but never a
// marker and never the beginning of a result section's lines (which only the analyzer's own result
// sections hold). A "KRZ" may stand anywhere, the first and the last value included, and be followed
// by any value, often by one the reception log escapes (0, 9, 10), by a backslash or by a CR; or by
// another "KRZ".
QByteArray histogramData(Input &in)
{
    static const char afterKrz[] = {'\0', '\t', '\n', '\\', '\r'};
    const int length = in.number(700);
    QByteArray data;
    for (int i = 0; i < length; ++i) {
        const int value = in.byte();
        switch (value % 32) {
        case 0:
            data += "KRZ";
            // Mostly one of the bytes that end a line or begin an escape in the log; else the next value,
            // whatever it is.
            if (const int after = in.byte() % 8; after < int(sizeof afterKrz))
                data += afterKrz[after];
            break;
        case 1: data += "E:"; break;
        default: data += char(value); break;
        }
    }
    data.replace(kPrefix, "HEMA-ANALYZEX");
    data.replace("ID:", "ID;");
    data.replace("Data:", "Data;");
    return data;
}

// The result section after the "KRZ" that ends the PLT (first 10) or WBC (first 0) values: the sample
// line on a line of its own, or right after that "KRZ", on its line.
QByteArray section(const Sent &t, int first)
{
    static const char *const codes[] = {"WBC", "LYM#", "MON#", "GRA#", "LYM%", "MON%", "GRA%", "HGB", "MCH", "MCHC",
                                        "RBC", "HCT", "MCV", "RDWSD", "RDWCV", "PLT", "PCT", "MPV", "PDW", "P-LCR"};
    QByteArray out = (t.sampleLineAfterKrz ? "" : "\n\r") + ("ID:     " + t.sampleId.toLatin1()) + "\n\rData:"
                     + t.date.toLatin1() + "\n\r";
    for (int i = first; i < first + 10; ++i)
        out += QByteArray(codes[i]).leftJustified(8, ' ') + t.values[i].toLatin1() + "   x\n\r";
    return out + "E:\n\r";
}

Sent generate(Input &in, int serial)
{
    Sent t;
    t.sampleId = u"S%1"_s.arg(serial, 5, 10, QLatin1Char('0'));
    t.date = u" 2026-12-01 10:%1:%2"_s.arg(serial / 60 % 60, 2, 10, QLatin1Char('0')).arg(serial % 60, 2, 10, QLatin1Char('0'));
    for (int k = 0; k < cbc::kCatalogueSize; ++k)
        t.values << (in.byte() % 10 == 0 ? u"----"_s : u"%1.%2"_s.arg(in.byte()).arg(in.byte() % 10));
    t.sampleLineAfterKrz = in.byte() % 2;
    t.rbc = histogramData(in);
    t.plt = histogramData(in);
    t.wbc = histogramData(in);
    const QByteArray pltHead = "KRZ\n\r" + kPrefix + "_PLT";
    const QByteArray wbcHead = "KRZ" + section(t, 10) + kPrefix + "_WBC";
    t.bytes = kPrefix + "_RBC" + t.rbc + pltHead + t.plt + wbcHead + t.wbc + "KRZ" + section(t, 0);
    const qsizetype rbcAt = kPrefix.size() + 4;
    const qsizetype pltAt = rbcAt + t.rbc.size() + pltHead.size();
    const qsizetype wbcAt = pltAt + t.plt.size() + wbcHead.size();
    t.histogramData = {{rbcAt, rbcAt + t.rbc.size()}, {pltAt, pltAt + t.plt.size()}, {wbcAt, wbcAt + t.wbc.size()}};
    return t;
}

// A fault of the line: one byte of a marker, an end text or a sample line changed. Only where the
// transmission's structure stands: the same bytes among the histogram values are values, and a value
// changed on the line is another transmission that the oracle never generated.
QByteArray damaged(const Sent &t, Input &in)
{
    // Not "KRZ": histogram values may spell it, and a block read up to those is another transmission
    // that the line could have carried.
    static const QList<QByteArray> targets{"_RBC", "_PLT", "_WBC", "E:\n\r", "ID:", "Data:"};
    const QByteArray &target = targets[in.number(int(targets.size()))];
    const auto inHistogramData = [&t](qsizetype from, qsizetype to) {
        return std::any_of(t.histogramData.cbegin(), t.histogramData.cend(),
                           [&](const auto &range) { return from < range.second && range.first < to; });
    };
    QList<qsizetype> at;
    for (qsizetype i = t.bytes.indexOf(target); i >= 0; i = t.bytes.indexOf(target, i + 1)) {
        if (!inHistogramData(i, i + target.size()))
            at << i;
    }
    QByteArray bytes = t.bytes;
    if (at.isEmpty())
        return bytes;
    const qsizetype where = at[in.number(int(at.size()))] + in.number(int(target.size()));
    bytes[where] = char(bytes[where] ^ (1 + in.number(255)));
    return bytes;
}

// Keeps result sets in memory, exactly as the import hands them over.
class MemoryStore : public cbc::ResultStore
{
public:
    struct Row
    {
        cbc::ResultSet set;
        bool complete = false;
    };
    QMap<qint64, Row> rows;

    QList<cbc::ParameterBound> boundRows() override { return {}; }
    qint64 insertResultSet(const QString &recordNo, const QString &rbc, const QString &plt, const QString &wbc) override
    {
        Row row;
        row.set = {++m_lastId, recordNo, {}, {}, rbc, plt, wbc, {}};
        rows.insert(m_lastId, row);
        return m_lastId;
    }
    void removeResultSet(qint64 rowId) override { rows.remove(rowId); }
    void completeResultSet(qint64 rowId, const QString &sampleId, const QString &date, const QList<cbc::ResultItem> &items) override
    {
        if (!rows.contains(rowId))
            throw cbc::Error(u"no such row"_s);
        Row &row = rows[rowId];
        if (row.complete)
            fail("a result set completed twice");
        row.set.sampleId = sampleId;
        row.set.date = date;
        row.set.items = items;
        row.complete = true;
    }

private:
    qint64 m_lastId = 0;
};

bool sameResultSet(const cbc::ResultSet &set, const Sent &t)
{
    if (set.sampleId != t.sampleId || set.date != t.date || set.rbc != cbc::escapeReceived(t.rbc)
        || set.plt != cbc::escapeReceived(t.plt) || set.wbc != cbc::escapeReceived(t.wbc) || set.items.size() != 20)
        return false;
    for (int k = 0; k < cbc::kCatalogueSize; ++k) {
        if (set.items[k].value != t.values[k] || set.items[k].code != cbc::catalogue()[size_t(k)].code)
            return false;
    }
    return true;
}

// Delivers bytes at 1920 a second in chunks of the given sizes, each when its last byte arrives.
struct Line
{
    cbc::VirtualStageTimer *timer;
    cbc::ImportDriver &driver;
    QList<int> chunkSizes;
    qsizetype turn = 0;

    void send(const QByteArray &bytes)
    {
        const qint64 start = timer->now();
        for (qsizetype at = 0; at < bytes.size();) {
            const qsizetype end = std::min<qsizetype>(at + chunkSizes[turn++ % chunkSizes.size()], bytes.size());
            timer->advanceTo(start + (end * 1000 + 1919) / 1920);
            driver.receiveChunk(bytes.mid(at, end - at));
            at = end;
        }
    }
    void silence(qint64 ms) { timer->advanceTo(timer->now() + ms); }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Input in(data, size);
    QList<int> chunkSizes;
    for (int n = 1 + in.number(4); n > 0; --n)
        chunkSizes << 1 + in.number(2048);

    MemoryStore store;
    cbc::StagedImport import(cbc::ImportSetup{&store, QString::fromLatin1(kPrefix), QString(), [] { return u"1"_s; }});
    QList<cbc::ResultSet> stored;
    QObject::connect(&import, &cbc::StagedImport::resultSetStored, [&stored](const cbc::ResultSet &set) { stored << set; });
    auto *timer = new cbc::VirtualStageTimer;
    cbc::ImportDriver driver(import, std::unique_ptr<cbc::StageTimer>(timer));
    Line line{timer, driver, chunkSizes};

    QList<Sent> sent;
    for (int steps = 0; !in.atEnd() && steps < 12; ++steps) {
        switch (in.byte() % 8) {
        case 0:
        case 1: // whole
            sent << generate(in, int(sent.size()));
            sent.last().whole = true;
            line.send(sent.last().bytes);
            break;
        case 2: { // cut short: Stop, a pulled cable, a late Start
            sent << generate(in, int(sent.size()));
            const QByteArray &bytes = sent.last().bytes;
            const int from = in.byte() % 2 ? in.number(int(bytes.size())) : 0;
            line.send(bytes.mid(from, in.number(int(bytes.size()) - from)));
            line.silence(cbc::ImportDriver::kQuietMs + in.number(10000)); // the line went quiet
            break;
        }
        case 3: // damaged on the line
            sent << generate(in, int(sent.size()));
            line.send(damaged(sent.last(), in));
            break;
        case 4: { // one transmission breaks into another
            sent << generate(in, int(sent.size()));
            const QByteArray first = sent.last().bytes;
            sent << generate(in, int(sent.size()));
            sent.last().whole = true;
            line.send(first.left(in.number(int(first.size()))) + sent.last().bytes);
            break;
        }
        case 5: // silence
            line.silence(in.number(12000));
            break;
        case 6: { // line noise
            QByteArray noise = in.bytes(in.number(64));
            line.send(noise.replace(kPrefix, "HEMA-ANALYZEX"));
            break;
        }
        default: // a second or two, as between a batch's transmissions
            line.silence(1000 + in.number(1500));
            break;
        }
    }
    line.silence(60000);

    if (import.isImporting() || driver.isTimerActive())
        fail("an import still runs after a minute of silence");
    for (const MemoryStore::Row &row : std::as_const(store.rows)) {
        if (!row.complete)
            fail("a result set left half stored", QString::number(row.set.id));
    }
    if (store.rows.size() != stored.size())
        fail("stored result sets and rows differ");
    qsizetype lastIndex = -1;
    for (const cbc::ResultSet &set : std::as_const(stored)) {
        qsizetype match = -1;
        for (qsizetype i = 0; i < sent.size() && match < 0; ++i) {
            if (sameResultSet(set, sent[i]))
                match = i;
        }
        if (match < 0) {
            for (const Sent &t : std::as_const(sent)) {
                if (t.sampleId == set.sampleId)
                    std::fprintf(stderr, "sent as: %s\nstored:  %s\n", t.bytes.toPercentEncoding().constData(),
                                 qPrintable((QStringList{set.date, set.rbc, set.plt, set.wbc, set.items.value(0).value}.join(u" | "_s))));
            }
            fail("a stored result set that no transmission carried", set.sampleId);
        }
        if (match <= lastIndex)
            fail("a transmission stored twice, or out of order", set.sampleId);
        lastIndex = match;
    }
    for (const Sent &t : std::as_const(sent)) {
        if (!t.whole)
            continue;
        const bool found = std::any_of(stored.cbegin(), stored.cend(), [&](const cbc::ResultSet &set) { return set.sampleId == t.sampleId; });
        if (!found)
            fail("a transmission sent whole was not stored", t.sampleId);
    }
    return 0;
}
