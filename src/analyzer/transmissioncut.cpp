#include "analyzer/transmissioncut.h"

#include "analyzer/texthelpers.h"
#include "common/error.h"

#include <algorithm>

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

QStringList readLines(QStringView section, qsizetype limit)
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
        if (!isBlank(read))
            lines.append(read.toString());
        if (next < section.size() && section[next] == u'\r' && next + 1 < section.size() && section[next + 1] == u'\n')
            ++next;
        at = next + 1;
    }
    return lines;
}

BlockSplit splitBlock(QStringView part, const QString &block)
{
    qsizetype krz = part.indexOf(kBlockEnd);
    if (krz < 0)
        throw Error(u"传输不完整：%1 数据块缺少结束标记 KRZ"_s.arg(block));
    bool sectionEndSeen = false;
    for (; krz >= 0; krz = part.indexOf(kBlockEnd, krz + 1)) {
        const qsizetype start = krz + kBlockEnd.size();
        const qsizetype end = part.indexOf(kSectionEnd, start);
        if (end < 0)
            break; // no later "KRZ" has an "E:" after it either
        sectionEndSeen = true;
        const QStringList lines = readLines(part.mid(start, end - start), 2);
        if (lines.size() == 2 && lines[0].startsWith(u"ID:"_s) && lines[1].contains(u"Data:"_s))
            return {krz, start, end};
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
