#pragma once

namespace cbc {

// The analyzer's block marker prefix as it leaves the factory: its blocks begin "<prefix>_RBC",
// "<prefix>_PLT" and "<prefix>_WBC". A new settings row holds it; the operator may change it there.
inline constexpr char kDefaultMarkerPrefix[] = "HEMA-ANALYZER";

// Every prefix is this long: a block marker is the prefix and "_RBC", "_PLT" or "_WBC", 17 characters.
inline constexpr int kMarkerPrefixLength = 13;
static_assert(sizeof(kDefaultMarkerPrefix) - 1 == kMarkerPrefixLength);

} // namespace cbc
