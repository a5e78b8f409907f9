#pragma once

#include <QString>
#include <array>
#include <optional>

namespace cbc {

// One of the 20 measured parameters, in the fixed order the analyzer reports them.
// The four texts are copied unchanged into every stored result item.
struct CatalogueEntry
{
    QString code;      // bl_suju.name
    QString name;      // bl_suju.name1, Chinese
    QString unit;      // bl_suju.danwei
    QString range;     // bl_suju.fanwei, "lower-upper"
    QString lowerName; // name of the lower bound text, e.g. WBC_min
    QString upperName; // name of the upper bound text, e.g. WBC_max
};

inline constexpr int kCatalogueSize = 20;

// The catalogue, positions 0..19 (position k+1 in the operator's counting).
const std::array<CatalogueEntry, kCatalogueSize> &catalogue();

// The catalogue's code (without the blank some carry) of a code as typed, in any case; none when it
// names no parameter.
std::optional<QString> catalogueCodeOf(const QString &typed);

// The two numbers of a range text, as written there ("4.0-10.0" -> "4.0", "10.0").
std::pair<QString, QString> splitRangeText(const QString &range);

} // namespace cbc
