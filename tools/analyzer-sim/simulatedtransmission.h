#pragma once

#include "common/markerprefix.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QRandomGenerator>
#include <QString>

#include <array>

namespace cbc::sim {

inline constexpr int kParameterCount = 20;
inline constexpr int kPrefixLength = 13;
// Channels of each histogram: as many as the workstation's charts have positions on their axes (RBC
// 0 to 712, PLT and WBC 0 to 512).
inline constexpr int kRbcChannels = 713;
inline constexpr int kPltChannels = 513;
inline constexpr int kWbcChannels = 513;

// Where a volume in fL stands on each chart's axis. The charts label the RBC axis 50, 100, 150 fL at
// 50, 256, 462 and the PLT axis 10, 20, 30 fL at the same places; the WBC axis counts fL.
double rbcChannel(double fl);
double pltChannel(double fl);
inline double wbcChannel(double fl) { return fl; }

// What can go wrong on the line, for testing the receiving side.
enum class Fault {
    None,
    LostWbcBlock,  // the WBC block never arrives (Stop, a pulled cable)
    LateStart,     // the receiver picks it up inside its PLT block
    DamagedMarker, // one byte of the PLT marker is wrong
};

// One measured sample as the analyzer reports it.
struct Sample
{
    QString sampleId; // the text after "ID:" and its blanks
    QString date;     // the text after "Data:", leading blank included
    // The value texts in the workstation's catalogue order: positions 1 to 10 come from the WBC
    // result section, 11 to 20 from the PLT result section. "----" where the analyzer has no value.
    std::array<QString, kParameterCount> values;
    QList<int> rbc, plt, wbc; // histogram values, 0 to 255, in channel order
};

struct Transmission
{
    Sample sample;
    QByteArray bytes; // exactly what goes on the line
};

// The bytes of one histogram block's data: each value travels as the byte of that value, so the data
// may spell "KRZ" or "E:", as the analyzer's does. Only the flow control characters DC1 and DC3,
// which the line would swallow, travel as the escapes "\x11" and "\x13", and the backslash, which
// begins an escape, is doubled.
QByteArray encodeHistogram(const QList<int> &values);

// The whole transmission for a sample: the RBC, PLT and WBC blocks, each marker followed by the
// histogram data and "KRZ", the PLT result section after the PLT block and the WBC result section
// after the WBC block, each ended by "E:". Every line ends in LF CR, as the analyzer writes them.
// A fault leaves out or damages a part of it.
QByteArray layOut(const Sample &sample, const QByteArray &markerPrefix, Fault fault = Fault::None);

// Makes plausible samples: mostly healthy blood counts, some with values out of range, now and
// then a parameter without a value. The same seed gives the same samples.
class TransmissionGenerator
{
public:
    explicit TransmissionGenerator(quint64 seed, QByteArray markerPrefix = QByteArray(cbc::kDefaultMarkerPrefix));

    // Every histogram then holds the values 75, 82, 90 ("KRZ") on a rising slope and 69, 58 ("E:")
    // further on, which a real analyzer sends now and then.
    void setEndTextsInData(bool on) { m_endTextsInData = on; }

    Sample nextSample(const QDateTime &measuredAt);
    Transmission next(const QDateTime &measuredAt, Fault fault = Fault::None);

    QByteArray markerPrefix() const { return m_prefix; }

private:
    double normal(double mean, double sd);
    double uniform() { return m_random.generateDouble(); }

    QRandomGenerator m_random;
    QByteArray m_prefix;
    int m_nextId;
    bool m_endTextsInData = false;
};

} // namespace cbc::sim
