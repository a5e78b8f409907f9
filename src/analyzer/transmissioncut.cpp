#include "analyzer/transmissioncut.h"

#include "analyzer/texthelpers.h"
#include "common/error.h"

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace cbc {

namespace {

// How many characters at the end of text begin one of the markers: a marker still arriving.
qsizetype partialMarkerAtEnd(QStringView text, const BlockMarkers &markers)
{
    qsizetype longest = 0;
    for (const QString *marker : {&markers.rbc, &markers.plt, &markers.wbc}) {
        for (qsizetype k = std::min(marker->size() - 1, text.size()); k > longest; --k) {
            if (text.right(k) == QStringView(*marker).left(k)) {
                longest = k;
                break;
            }
        }
    }
    return longest;
}

} // namespace

MarkerList::MarkerList(QStringView text, const BlockMarkers &markers)
    : m_textSize(text.size())
    , m_partialAtEnd(partialMarkerAtEnd(text, markers))
{
    // The three markers share their prefix: find it, then tell them apart by what follows.
    const QStringView prefix = QStringView(markers.rbc).chopped(4);
    const qsizetype length = markers.rbc.size();
    for (qsizetype at = text.indexOf(prefix); at >= 0 && at + length <= text.size(); at = text.indexOf(prefix, at + 1)) {
        const QStringView candidate = text.mid(at, length);
        if (candidate == markers.rbc)
            m_markers.append({Kind::Rbc, at});
        else if (candidate == markers.plt)
            m_markers.append({Kind::Plt, at});
        else if (candidate == markers.wbc)
            m_markers.append({Kind::Wbc, at});
        else
            continue;
        at += length - 1;
    }
}

QList<qsizetype> MarkerList::wbcMarkers() const
{
    QList<qsizetype> indexes;
    for (qsizetype i = 0; i < m_markers.size(); ++i) {
        if (m_markers[i].kind == Kind::Wbc)
            indexes.append(i);
    }
    return indexes;
}

bool MarkerList::anyBetween(qsizetype from, qsizetype to) const
{
    return std::any_of(m_markers.cbegin(), m_markers.cend(), [&](const Marker &m) { return m.at >= from && m.at < to; });
}

qsizetype MarkerList::endAfter(qsizetype index) const
{
    if (index + 1 < m_markers.size())
        return m_markers[index + 1].at;
    return m_textSize - m_partialAtEnd;
}

TransmissionCut MarkerList::cutAt(qsizetype index) const
{
    const Marker &wbc = m_markers.at(index);
    TransmissionCut cut;
    cut.wbc = wbc.at;
    cut.end = endAfter(index);
    const bool pltInFront = index >= 1 && m_markers[index - 1].kind == Kind::Plt;
    const bool rbcInFront = index >= 2 && m_markers[index - 2].kind == Kind::Rbc;
    if (pltInFront && rbcInFront) {
        cut.plt = m_markers[index - 1].at;
        cut.start = m_markers[index - 2].at;
        return cut;
    }
    // Without an RBC or PLT marker anywhere in front there is nothing that could be mixed in.
    const auto before = m_markers.cbegin() + index;
    const bool anyPlt = std::any_of(m_markers.cbegin(), before, [](const Marker &m) { return m.kind == Kind::Plt; });
    const bool anyRbc = std::any_of(m_markers.cbegin(), before, [](const Marker &m) { return m.kind == Kind::Rbc; });
    if (!anyPlt || !anyRbc)
        throw Error(u"传输不完整：WBC 数据块前缺少 RBC 或 PLT 数据块"_s);
    throw Error(u"传输不完整：数据块标记不属于同一次传输（缺少数据块或标记已损坏）"_s);
}

QStringList readLines(QStringView section, qsizetype limit, qsizetype *firstAt)
{
    QStringList lines;
    // Lines end at a CR, an LF or a CR LF pair; walked here rather than split, so that a long text
    // is read only as far as the lines wanted.
    qsizetype at = 0;
    while (at < section.size() && (limit < 0 || lines.size() < limit)) {
        qsizetype next = at;
        while (next < section.size() && section[next] != u'\r' && section[next] != u'\n')
            ++next;
        const QStringView line = section.mid(at, next - at);
        const qsizetype backslash = line.indexOf(u'\\');
        const QStringView read = backslash < 0 ? QStringView() : line.left(backslash);
        if (!isBlank(read)) {
            if (lines.isEmpty() && firstAt)
                *firstAt = at;
            lines.append(read.toString());
        }
        if (next < section.size() && section[next] == u'\r' && next + 1 < section.size() && section[next + 1] == u'\n')
            ++next;
        at = next + 1;
    }
    return lines;
}

namespace {

// Where a line ends: the first CR or LF at or after `from`, or the end of the text.
qsizetype lineBreakFrom(QStringView text, qsizetype from)
{
    while (from < text.size() && text[from] != u'\r' && text[from] != u'\n')
        ++from;
    return from;
}

// The first backslash at or after `from`, or the end of the text.
qsizetype backslashFrom(QStringView text, qsizetype from)
{
    const qsizetype at = text.indexOf(u'\\', from);
    return at < 0 ? text.size() : at;
}

// One search of a text kept for the next: what was found from one position is the answer for every
// later position up to it, as nothing sought stands between. A position in front of the one it was
// searched from, or past what was found, is searched again.
class KeptSearch
{
public:
    using Find = qsizetype (*)(QStringView text, qsizetype from);
    KeptSearch(QStringView text, Find find) : m_text(text), m_find(find) {}

    qsizetype from(qsizetype from)
    {
        if (from < m_from || from > m_found) {
            m_from = from;
            m_found = m_find(m_text, from);
        }
        return m_found;
    }

private:
    QStringView m_text;
    Find m_find;
    qsizetype m_from = -1;
    qsizetype m_found = -1;
};

// The section after one "KRZ" reads as a result section. Successive "KRZ" of a part share most of the
// text they look at, so what was found for one is kept for the next: the part is read once, not once
// per "KRZ". Each kept position serves one kind of search, whose `from` only moves forward: the line
// end and the first backslash after a "KRZ", and the first backslash after that line's end. (A "KRZ"
// among the values can stand on the same line as the next one, which the backslash after its line end
// lies past.)
class SectionFinder
{
public:
    explicit SectionFinder(QStringView part)
        : m_part(part)
        , m_break(part, lineBreakFrom)
        , m_backslashInLine(part, backslashFrom)
        , m_backslashAfterLine(part, backslashFrom)
    {
    }

    // Where the sample line begins when the text from `start` to `end` reads as a result section.
    std::optional<qsizetype> sampleLine(qsizetype start, qsizetype end)
    {
        const qsizetype lineEnd = std::min(m_break.from(start), end);
        // The rest of the line the "KRZ" stands in, read as the first line.
        const qsizetype backslash = m_backslashInLine.from(start);
        const QStringView read = backslash < lineEnd ? m_part.mid(start, backslash - start) : QStringView();
        const Following &following = linesAfter(lineEnd, end);
        if (!isBlank(read)) {
            if (read.startsWith(u"ID:") && following.lines.value(0).contains(u"Data:"_s))
                return start;
            return std::nullopt;
        }
        if (following.lines.size() == 2 && following.lines[0].startsWith(u"ID:"_s) && following.lines[1].contains(u"Data:"_s))
            return following.firstAt;
        return std::nullopt;
    }

private:
    struct Following
    {
        qsizetype lineEnd = -1;
        qsizetype end = -1;
        QStringList lines;
        qsizetype firstAt = 0;
    };

    const Following &linesAfter(qsizetype lineEnd, qsizetype end)
    {
        if (m_following.lineEnd != lineEnd || m_following.end != end) {
            m_following = {lineEnd, end, {}, 0};
            // Without a backslash no line is read.
            if (m_backslashAfterLine.from(lineEnd) < end) {
                m_following.lines = readLines(m_part.mid(lineEnd, end - lineEnd), 2, &m_following.firstAt);
                m_following.firstAt += lineEnd;
            }
        }
        return m_following;
    }

    QStringView m_part;
    KeptSearch m_break;
    KeptSearch m_backslashInLine;
    KeptSearch m_backslashAfterLine;
    Following m_following;
};

} // namespace

BlockSplit splitBlock(QStringView part, const QString &block)
{
    qsizetype krz = part.indexOf(kBlockEnd);
    if (krz < 0)
        throw Error(u"传输不完整：%1 数据块缺少结束标记 KRZ"_s.arg(block));
    SectionFinder finder(part);
    qsizetype end = -1;
    bool sectionEndSeen = false;
    for (; krz >= 0; krz = part.indexOf(kBlockEnd, krz + 1)) {
        const qsizetype start = krz + kBlockEnd.size();
        if (end < start) {
            end = part.indexOf(kSectionEnd, start);
            if (end < 0)
                break; // no later "KRZ" has an "E:" after it either
            sectionEndSeen = true;
        }
        if (const std::optional<qsizetype> sampleLine = finder.sampleLine(start, end)) {
            // A "KRZ" among the values may be followed by an escape ("\n", "\0") that hides the rest of
            // its line: then several "KRZ" lead to the same sample line, and the block ends at the last.
            const qsizetype last = part.lastIndexOf(kBlockEnd, *sampleLine - kBlockEnd.size());
            return {last, last + kBlockEnd.size(), end};
        }
    }
    if (!sectionEndSeen)
        throw Error(u"传输不完整：%1 结果段缺少结束标记 E:"_s.arg(block));
    throw Error(u"传输不完整：%1 数据块后没有可读的结果段（样本行和日期行）"_s.arg(block));
}

QStringView rbcHistogram(QStringView rbcPart)
{
    const qsizetype end = rbcPart.lastIndexOf(kBlockEnd);
    if (end < 0)
        throw Error(u"传输不完整：RBC 数据块缺少结束标记 KRZ"_s);
    return rbcPart.left(end);
}

} // namespace cbc
