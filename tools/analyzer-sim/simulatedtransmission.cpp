#include "simulatedtransmission.h"

#include <QtMath>

#include <algorithm>
#include <cmath>
#include <functional>

using namespace Qt::StringLiterals;

namespace cbc::sim {

namespace {

constexpr char kLineEnd[] = "\n\r"; // the analyzer ends its lines LF CR

// A result line as the analyzer prints it: code, value and unit separated by blanks.
struct LineFormat
{
    const char *code;
    const char *unit;
    int decimals;
};

// Catalogue positions 1 to 10: the WBC result section, in its order.
constexpr std::array<LineFormat, 10> kWbcSection {{
    {"WBC", "10^9/L", 1}, {"LYM#", "10^9/L", 1}, {"MON#", "10^9/L", 1}, {"GRA#", "10^9/L", 1},
    {"LYM%", "%", 1}, {"MON%", "%", 1}, {"GRA%", "%", 1}, {"HGB", "g/L", 0}, {"MCH", "pg", 1},
    {"MCHC", "g/L", 0},
}};
// Catalogue positions 11 to 20: the PLT result section, in its order.
constexpr std::array<LineFormat, 10> kPltSection {{
    {"RBC", "10^12/L", 2}, {"HCT", "%", 1}, {"MCV", "fL", 1}, {"RDWSD", "fL", 1}, {"RDWCV", "%", 1},
    {"PLT", "10^9/L", 0}, {"PCT", "%", 3}, {"MPV", "fL", 1}, {"PDW", "fL", 1}, {"P-LCR", "%", 1},
}};

constexpr char kNoValue[] = "----";

QByteArray resultLine(const LineFormat &format, const QString &value)
{
    return QString::fromLatin1(format.code).leftJustified(6).toLatin1() + value.rightJustified(7).toLatin1()
           + "  " + format.unit + kLineEnd;
}

QByteArray resultSection(const Sample &sample, const std::array<LineFormat, 10> &lines, int firstPosition)
{
    QByteArray out;
    out += "ID:    " + sample.sampleId.toLatin1() + kLineEnd;
    out += "Data:" + sample.date.toLatin1() + kLineEnd;
    for (int i = 0; i < 10; ++i)
        out += resultLine(lines[size_t(i)], sample.values[size_t(firstPosition + i)]);
    out += QByteArray("E:") + kLineEnd;
    return out;
}

QByteArray block(const QByteArray &prefix, const char *name, const QList<int> &values)
{
    return prefix + '_' + name + encodeHistogram(values) + "KRZ" + kLineEnd;
}

} // namespace

QByteArray encodeHistogram(const QList<int> &values)
{
    QByteArray out;
    out.reserve(values.size() + 16);
    for (int v : values) {
        const auto byte = static_cast<unsigned char>(std::clamp(v, 0, 255));
        switch (byte) {
        case '\\':
            out += "\\\\";
            break;
        case 0x11: // DC1
        case 0x13: // DC3
        case 'E':
        case 'K':
            out += "\\x" + QByteArray::number(byte, 16).rightJustified(2, '0');
            break;
        default:
            out += char(byte);
        }
    }
    return out;
}

QByteArray layOut(const Sample &sample, const QByteArray &markerPrefix)
{
    QByteArray out;
    out += block(markerPrefix, "RBC", sample.rbc);
    out += block(markerPrefix, "PLT", sample.plt);
    out += resultSection(sample, kPltSection, 10);
    out += block(markerPrefix, "WBC", sample.wbc);
    out += resultSection(sample, kWbcSection, 0);
    return out;
}

TransmissionGenerator::TransmissionGenerator(quint64 seed, QByteArray markerPrefix)
    : m_prefix(std::move(markerPrefix))
{
    const std::array<quint32, 2> words {quint32(seed), quint32(seed >> 32)};
    m_random = QRandomGenerator(words.data(), qsizetype(words.size()));
    m_nextId = 1 + int(m_random.bounded(900000u));
}

double TransmissionGenerator::normal(double mean, double sd)
{
    // Box-Muller, so that the same seed gives the same numbers on every platform.
    const double u1 = std::max(uniform(), 1e-12);
    const double u2 = uniform();
    return mean + sd * std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * M_PI * u2);
}

namespace {

// A histogram of plausible shape: a sum of log-normal peaks over the channels, scaled to a top
// value, with a little counting noise.
struct Peak
{
    double channel; // where the peak stands
    double width;   // relative width (log-normal sigma)
    double weight;
};

QList<int> shape(const QList<Peak> &peaks, double top, const std::function<double()> &noise)
{
    std::array<double, kHistogramChannels> curve {};
    for (int c = 1; c < kHistogramChannels; ++c) {
        for (const Peak &p : peaks) {
            const double z = std::log(double(c) / p.channel) / p.width;
            curve[size_t(c)] += p.weight * std::exp(-0.5 * z * z);
        }
    }
    const double highest = *std::max_element(curve.begin(), curve.end());
    QList<int> out;
    out.reserve(kHistogramChannels);
    for (double y : curve) {
        const double v = highest > 0 ? y / highest * top : 0;
        out.append(v < 0.5 ? 0 : std::clamp(int(std::lround(v + noise() * std::sqrt(v) * 0.4)), 0, 255));
    }
    return out;
}

} // namespace

Sample TransmissionGenerator::nextSample(const QDateTime &measuredAt)
{
    Sample s;
    s.sampleId = u"%1"_s.arg(m_nextId++ % 1000000, 6, 10, QLatin1Char('0'));
    s.date = u" "_s + measuredAt.toString(u"yyyy-MM-dd HH:mm:ss"_s);

    // Most samples are healthy; some show a typical disorder, which puts values out of range.
    const double kind = uniform();
    const bool anaemia = kind < 0.12;
    const bool infection = kind >= 0.12 && kind < 0.24;
    const bool lowPlatelets = kind >= 0.24 && kind < 0.32;
    const bool highPlatelets = kind >= 0.32 && kind < 0.36;

    const double wbc = std::max(0.3, infection ? normal(14.5, 3.0) : normal(7.0, 1.6));
    double lymPct = std::clamp(infection ? normal(14.0, 4.0) : normal(31.0, 6.0), 3.0, 80.0);
    double monPct = std::clamp(normal(6.5, 1.6), 1.0, 20.0);
    const double graPct = 100.0 - lymPct - monPct;
    const double rbc = std::max(1.0, anaemia ? normal(3.4, 0.4) : normal(4.7, 0.45));
    const double mcv = std::clamp(anaemia ? normal(73.0, 5.0) : normal(89.0, 4.5), 50.0, 130.0);
    const double mchc = anaemia ? normal(305.0, 9.0) : normal(336.0, 9.0);
    const double hct = rbc * mcv / 10.0;
    const double hgb = hct * mchc / 100.0;
    const double mch = hgb / rbc;
    const double rdwcv = std::max(8.0, anaemia ? normal(16.5, 1.5) : normal(12.8, 0.9));
    const double rdwsd = std::max(20.0, mcv * rdwcv / 100.0 * 3.8);
    const double plt = std::max(5.0, lowPlatelets ? normal(65.0, 20.0) : highPlatelets ? normal(470.0, 50.0)
                                                                                    : normal(235.0, 50.0));
    const double mpv = std::clamp(normal(9.4, 1.0), 5.0, 14.0);
    const double pct = plt * mpv / 10000.0;
    const double pdw = std::clamp(normal(12.5, 2.5), 5.0, 25.0);
    const double plcr = std::clamp(normal(25.0, 6.0), 5.0, 55.0);

    const std::array<double, kParameterCount> numbers {
        wbc, wbc * lymPct / 100, wbc * monPct / 100, wbc * graPct / 100, lymPct, monPct, graPct, hgb, mch, mchc,
        rbc, hct, mcv, rdwsd, rdwcv, plt, pct, mpv, pdw, plcr,
    };
    for (int p = 0; p < kParameterCount; ++p) {
        const LineFormat &format = p < 10 ? kWbcSection[size_t(p)] : kPltSection[size_t(p - 10)];
        s.values[size_t(p)] = QString::number(numbers[size_t(p)], 'f', format.decimals);
    }
    // Now and then the analyzer cannot give a value.
    if (uniform() < 0.08)
        s.values[size_t(m_random.bounded(kParameterCount))] = QString::fromLatin1(kNoValue);

    const auto noise = [this] { return normal(0.0, 1.0); };
    // RBC: 0 to 250 fL over the channels, one peak at the mean cell volume.
    s.rbc = shape({{mcv * kHistogramChannels / 250.0, rdwcv / 100.0 * 1.4, 1.0}}, normal(200, 20), noise);
    // PLT: 0 to 40 fL, a skewed peak below the mean platelet volume.
    s.plt = shape({{mpv * 0.8 * kHistogramChannels / 40.0, 0.45, 1.0}}, normal(190, 25), noise);
    // WBC: 0 to 400 fL, lymphocytes, monocytes and granulocytes.
    s.wbc = shape({{90.0 * kHistogramChannels / 400.0, 0.18, lymPct},
                   {140.0 * kHistogramChannels / 400.0, 0.15, monPct * 1.5},
                   {250.0 * kHistogramChannels / 400.0, 0.22, graPct * 0.8}},
                  normal(180, 25), noise);
    return s;
}

Transmission TransmissionGenerator::next(const QDateTime &measuredAt)
{
    Transmission t;
    t.sample = nextSample(measuredAt);
    t.bytes = layOut(t.sample, m_prefix);
    return t;
}

} // namespace cbc::sim
