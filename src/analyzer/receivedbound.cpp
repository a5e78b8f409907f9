#include "analyzer/receivedbound.h"

#include "analyzer/transmissioncut.h"

#include <algorithm>

namespace cbc {

qsizetype staleTextEnd(QStringView text, const BlockMarkers &markers, qsizetype keep)
{
    if (keep <= 0 || text.size() < 2 * keep)
        return 0;
    qsizetype end = text.size() - keep;
    const MarkerList list(text, markers);
    const QList<MarkerList::Marker> &all = list.all();
    if (all.isEmpty())
        return end;
    if (all.last().at >= end) {
        // The newest transmission began at its RBC marker, or, with that marker damaged, at the first
        // marker after the WBC marker that ended the one before it. Text in front of the newest RBC
        // marker belongs to no transmission still arriving: noise that carries RBC markers and never a
        // WBC marker must not be held for good.
        qsizetype first = all.size() - 1;
        while (first > 0 && all[first].kind != MarkerList::Kind::Rbc && all[first - 1].kind != MarkerList::Kind::Wbc)
            --first;
        end = std::min(end, all[first].at);
    }
    for (const MarkerList::Marker &marker : all) {
        if (marker.at < end && marker.at + markers.rbc.size() > end)
            return marker.at;
    }
    return end;
}

} // namespace cbc
