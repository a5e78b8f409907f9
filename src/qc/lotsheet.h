#pragma once

#include "qc/controllot.h"

#include <QByteArray>
#include <QList>

namespace cbc {

// The header a lot sheet starts with: one row per lot, level and parameter.
inline constexpr char kLotSheetHeader[] = "lot,level,sample_no,expiry,code,mean,sd";

// Reads a lot sheet (CSV, UTF-8, expiry as YYYY-MM-DD) whole into its lots, one per lot and level
// with their targets. Throws cbc::Error naming the line and the reason at the first fault, so that a
// sheet is taken whole or not at all.
QList<ControlLot> readLotSheet(const QByteArray &bytes);

} // namespace cbc
