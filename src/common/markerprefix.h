#pragma once

namespace cbc {

// The analyzer's block marker prefix as it leaves the factory: its blocks begin "<prefix>_RBC",
// "<prefix>_PLT" and "<prefix>_WBC". A new settings row holds it; the operator may change it there.
inline constexpr char kDefaultMarkerPrefix[] = "HEMA-ANALYZER";

} // namespace cbc
