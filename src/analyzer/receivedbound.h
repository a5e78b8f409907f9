#pragma once

#include "analyzer/transmission.h"

#include <QStringView>

namespace cbc {

// How much received text is kept while no transmission is arriving. A line that never sends a marker
// (an analyzer set to the wrong speed sends noise all day) must not fill the memory; an analyzer's
// transmission is a few kilobytes, so a block may be this long and still be imported.
inline constexpr qsizetype kKeptReceivedText = 1 << 20;

// Where the received text that no transmission needs any more ends: 0 until the text has grown to
// twice `keep` (so that what goes is saved in pieces of at least `keep`), then everything in front of
// the last `keep` characters. The newest transmission (from its RBC marker) stays whole while it is
// still arriving, that is while its latest marker lies within the last `keep` characters; a marker is
// never cut in two.
qsizetype staleTextEnd(QStringView text, const BlockMarkers &markers, qsizetype keep = kKeptReceivedText);

} // namespace cbc
