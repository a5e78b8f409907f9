#pragma once

// A realistic result set for the histogram tests, the screenshot and the benchmark: an RBC bell over
// about 250 of 600 channels, a right-skewed PLT curve in the low channels, a WBC curve with three
// humps. Values are bytes, written as the reception writes them: \0, \t and \n for 0, 9 and 10, and a
// doubled backslash for 92 so every value survives the round trip.

#include "histogram/histogramtext.h"

#include <QList>
#include <QString>
#include <cmath>
#include <cstdint>

namespace sample {

inline QString encode(const QList<int> &values)
{
    QString text;
    text.reserve(values.size() + 16);
    for (int v : values) {
        switch (v) {
        case 0: text += QStringLiteral("\\0"); break;
        case 9: text += QStringLiteral("\\t"); break;
        case 10: text += QStringLiteral("\\n"); break;
        case 92: text += QStringLiteral("\\\\"); break;
        default: text += QChar(char16_t(v));
        }
    }
    return text;
}

// Sum of bumps (centre, width left, width right, height) plus a little deterministic noise.
struct Bump
{
    double centre;
    double left;
    double right;
    double height;
};

inline QList<int> curve(int channels, std::initializer_list<Bump> bumps, std::uint32_t seed)
{
    QList<int> values;
    values.reserve(channels);
    std::uint32_t state = seed;
    for (int k = 0; k < channels; ++k) {
        double y = 0;
        for (const Bump &b : bumps) {
            const double d = (k - b.centre) / (k < b.centre ? b.left : b.right);
            y += b.height * std::exp(-0.5 * d * d);
        }
        state = state * 1664525u + 1013904223u;
        const double noise = (double(state >> 24) / 255.0 - 0.5) * 6.0;
        if (y > 2)
            y += noise;
        values.append(std::clamp(int(std::lround(y)), 0, 255));
    }
    return values;
}

// scale (0 to 1.1) makes another sample of the same shapes, e.g. to switch between two result sets.
inline QList<int> rbcValues(double scale = 1.0) { return curve(600, {{190, 32, 48, 228 * scale}}, 7); }
inline QList<int> pltValues(double scale = 1.0) { return curve(512, {{42, 14, 60, 205 * scale}}, 11); }
inline QList<int> wbcValues(double scale = 1.0)
{
    return curve(512, {{72, 16, 22, 196 * scale}, {150, 22, 22, 46 * scale}, {275, 38, 55, 118 * scale}}, 23);
}

inline cbc::HistogramTexts texts(double scale = 1.0)
{
    return {encode(rbcValues(scale)), encode(pltValues(scale)), encode(wbcValues(scale))};
}

} // namespace sample
