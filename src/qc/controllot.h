#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

namespace cbc {

// The target of one parameter of a control lot: from the manufacturer's sheet, or taken from the
// lot's first runs.
struct ControlTarget
{
    QString code; // the catalogue code, as the result items store it
    double mean = 0;
    double sd = 0;
};

// One control material of one level ("质控品"): the analyzer is given its sample number, so that a
// transmission carrying that number is a run of this lot.
struct ControlLot
{
    qint64 id = 0;
    QString name;
    QString lot;      // the lot number; the levels of one material share it
    QString level;
    QString sampleNo; // as the analyzer sends it, compared trimmed
    QDate expiry;     // the last day it may be used
    QList<ControlTarget> targets;

    bool expiredOn(const QDate &day) const { return !expiry.isValid() || day > expiry; }
    std::optional<ControlTarget> targetOf(const QString &code) const;
};

// How many runs a target taken from the lot's own runs is computed from.
inline constexpr int kRunsForTarget = 20;

// The mean and the sample SD of values; none for fewer than two.
struct Spread
{
    double mean = 0;
    double sd = 0;
    double cvPercent() const { return mean != 0 ? sd / mean * 100 : 0; }
};
std::optional<Spread> spreadOf(const QList<double> &values);

} // namespace cbc
