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
inline constexpr int kHistogramChannels = 256;
inline constexpr int kPrefixLength = 13;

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

// The bytes of one histogram block's data. Most values travel as the byte of that value; a few
// travel as backslash escapes: the flow control characters DC1 and DC3, which the line would
// swallow, the backslash itself, and the letters that could make the block's data read as its end
// ("KRZ") or as the end of a result section ("E:").
QByteArray encodeHistogram(const QList<int> &values);

// The whole transmission for a sample: the RBC, PLT and WBC blocks, each marker followed by the
// histogram data and "KRZ", the PLT result section after the PLT block and the WBC result section
// after the WBC block, each ended by "E:". Every line ends in LF CR, as the analyzer writes them.
QByteArray layOut(const Sample &sample, const QByteArray &markerPrefix);

// Makes plausible samples: mostly healthy blood counts, some with values out of range, now and
// then a parameter without a value. The same seed gives the same samples.
class TransmissionGenerator
{
public:
    explicit TransmissionGenerator(quint64 seed, QByteArray markerPrefix = QByteArray(cbc::kDefaultMarkerPrefix));

    Sample nextSample(const QDateTime &measuredAt);
    Transmission next(const QDateTime &measuredAt);

    QByteArray markerPrefix() const { return m_prefix; }

private:
    double normal(double mean, double sd);
    double uniform() { return m_random.generateDouble(); }

    QRandomGenerator m_random;
    QByteArray m_prefix;
    int m_nextId;
};

} // namespace cbc::sim
