#pragma once

#include "analyzer/transmission.h"

#include <QList>
#include <QString>
#include <QStringView>

namespace cbc {

// Where the text of one transmission lies in the received text, by the positions of its markers.
struct TransmissionCut
{
    qsizetype start = 0; // the RBC marker
    qsizetype plt = 0;   // the PLT marker
    qsizetype wbc = 0;   // the WBC marker
    qsizetype end = 0;   // where the next marker begins, or the end of what has arrived
};

// The block markers of a received text, in the order they arrived.
class MarkerList
{
public:
    enum class Kind { Rbc, Plt, Wbc };
    struct Marker
    {
        Kind kind;
        qsizetype at;
    };

    MarkerList(QStringView text, const BlockMarkers &markers);

    const QList<Marker> &all() const { return m_markers; }
    // The indexes of the WBC markers: one for each transmission that reached its last block.
    QList<qsizetype> wbcMarkers() const;
    bool anyBetween(qsizetype from, qsizetype to) const;
    // Where the transmission of the WBC marker at `index` ends: at the next marker, or at the end of
    // what has arrived (less the beginning of a marker still arriving).
    qsizetype endAfter(qsizetype index) const;

    // The transmission that ends with the WBC marker at `index`. It is one transmission only when the
    // two markers right in front of that WBC marker are an RBC marker and then a PLT marker: anything
    // else between them means a block is missing or a marker was damaged, and the text mixes two
    // transmissions. Throws cbc::Error then.
    TransmissionCut cutAt(qsizetype index) const;

private:

    QList<Marker> m_markers;
    qsizetype m_textSize;
    qsizetype m_partialAtEnd; // the first characters of a marker that has not fully arrived
};

// A PLT or WBC part (everything after its marker) split into histogram data and result section.
struct BlockSplit
{
    qsizetype dataEnd = 0;      // where the "KRZ" that ends the histogram data begins
    qsizetype sectionStart = 0; // right after that "KRZ"
    qsizetype sectionEnd = 0;   // where the "E:" that ends the result section begins
};

// A histogram's values are bytes and may spell "KRZ" or "E:". The data ends at the first "KRZ" after
// which, up to the next "E:", stands a result section: its first line that is read begins with "ID:"
// and the second holds "Data:" (of several "KRZ" in front of that same sample line, the last).
// `block` names the block in the error thrown when there is none.
BlockSplit splitBlock(QStringView part, const QString &block);

// The RBC histogram data: everything after the RBC marker up to the last "KRZ" in front of the PLT
// marker. `rbcPart` is the text between the two markers.
QStringView rbcHistogram(QStringView rbcPart);

// The lines of a result section that carry something: each line's text in front of its first
// backslash, blank ones left out. At most `limit` of them (all when negative). `firstAt`, when given,
// receives where the first of them begins.
QStringList readLines(QStringView section, qsizetype limit = -1, qsizetype *firstAt = nullptr);

} // namespace cbc
