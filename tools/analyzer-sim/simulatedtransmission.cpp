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

double rbcChannel(double fl)
{
    return 50.0 + (fl - 50.0) * (462.0 - 50.0) / (150.0 - 50.0);
}

double pltChannel(double fl)
{
    return 50.0 + (fl - 10.0) * (462.0 - 50.0) / (30.0 - 10.0);
}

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
        case 0x11: // DC1 (XON)
        case 0x13: // DC3 (XOFF)
            out += "\\x" + QByteArray::number(byte, 16).rightJustified(2, '0');
            break;
        default:
            out += char(byte);
        }
    }
    return out;
}

QByteArray layOut(const Sample &sample, const QByteArray &markerPrefix, Fault fault)
{
    const QByteArray rbc = block(markerPrefix, "RBC", sample.rbc);
    QByteArray plt = block(markerPrefix, fault == Fault::DamagedMarker ? "PLU" : "PLT", sample.plt)
                     + resultSection(sample, kPltSection, 10);
    const QByteArray wbc = block(markerPrefix, "WBC", sample.wbc) + resultSection(sample, kWbcSection, 0);
    switch (fault) {
    case Fault::LostWbcBlock:
        return rbc + plt;
    case Fault::LateStart:
        return plt.mid(markerPrefix.size() + 4 + sample.plt.size() / 3) + wbc;
    default:
        return rbc + plt + wbc;
    }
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

// A population of cells or platelets: how many there are of each volume (fL).
using Density = std::function<double(double fl)>;

Density gaussian(double mean, double sd, double weight)
{
    return [=](double fl) {
        const double z = (fl - mean) / sd;
        return weight / sd * std::exp(-0.5 * z * z);
    };
}

// Platelet volumes are skewed to the right: log-normal, highest at `mode`.
Density logNormal(double mode, double sigma)
{
    const double median = mode * std::exp(sigma * sigma);
    return [=](double fl) {
        if (fl <= 0)
            return 0.0;
        const double z = std::log(fl / median) / sigma;
        return std::exp(-0.5 * z * z) / fl;
    };
}

// The histogram over `channels` channels, channel c counting the volume flAt(c), scaled so that its
// highest channel holds `top`, with a little counting noise.
QList<int> histogram(int channels, const std::function<double(double)> &flAt, const QList<Density> &populations,
                     double top, const std::function<double()> &noise)
{
    QList<double> curve(channels, 0.0);
    for (int c = 0; c < channels; ++c) {
        for (const Density &population : populations)
            curve[c] += population(flAt(c));
    }
    const double highest = *std::max_element(curve.cbegin(), curve.cend());
    QList<int> out;
    out.reserve(channels);
    for (double y : std::as_const(curve)) {
        const double v = highest > 0 ? y / highest * top : 0;
        out.append(v < 0.5 ? 0 : std::clamp(int(std::lround(v + noise() * std::sqrt(v) * 0.4)), 0, 255));
    }
    return out;
}

// Puts "KRZ" (75, 82, 90) where the curve first climbs through 75, and "E:" (69, 58) where it last
// falls through 69.
void spellEndTexts(QList<int> &values)
{
    const auto rising = std::find_if(values.begin(), values.end(), [](int v) { return v >= 75; });
    if (std::distance(rising, values.end()) < 3)
        return;
    const qsizetype at = rising - values.begin();
    values[at] = 75;
    values[at + 1] = 82;
    values[at + 2] = 90;
    for (qsizetype c = values.size() - 2; c > at + 3; --c) {
        if (values[c] >= 69) {
            values[c] = 69;
            values[c + 1] = 58;
            return;
        }
    }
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
    // RBC: one population around the mean cell volume, as wide as its distribution width says.
    s.rbc = histogram(kRbcChannels, [](double c) { return 50.0 + (c - 50.0) * 100.0 / 412.0; },
                      {gaussian(mcv, mcv * rdwcv / 100.0, 1.0)}, normal(200, 20), noise);
    // PLT: skewed, highest at the mean platelet volume, wider as PDW grows.
    s.plt = histogram(kPltChannels, [](double c) { return 10.0 + (c - 50.0) * 20.0 / 412.0; },
                      {logNormal(mpv, std::clamp(pdw / 40.0, 0.2, 0.6))}, normal(190, 25), noise);
    // WBC: lymphocytes, monocytes and granulocytes, each population's area its share of the count.
    s.wbc = histogram(kWbcChannels, [](double c) { return c; },
                      {gaussian(85.0, 15.0, lymPct), gaussian(150.0, 22.0, monPct), gaussian(300.0, 55.0, graPct)},
                      normal(180, 25), noise);
    if (m_endTextsInData) {
        spellEndTexts(s.rbc);
        spellEndTexts(s.plt);
        spellEndTexts(s.wbc);
    }
    return s;
}

Transmission TransmissionGenerator::next(const QDateTime &measuredAt, Fault fault)
{
    Transmission t;
    t.sample = nextSample(measuredAt);
    t.bytes = layOut(t.sample, m_prefix, fault);
    return t;
}

} // namespace cbc::sim
