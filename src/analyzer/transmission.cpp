/*
 * Turns received bytes into text in which the bytes 0, 9 and 10 become two-character escapes. It
 * records the position of each escape's backslash, so that the exact bytes can be given back and
 * so that cutting the text never splits an escape. BlockMarkers builds the three block markers
 * from one prefix.
 */
#include "analyzer/transmission.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace cbc {

// All three markers are the prefix plus four characters, so they have the same length.
BlockMarkers::BlockMarkers(const QString &prefix)
    : rbc(prefix + u"_RBC"_s)
    , plt(prefix + u"_PLT"_s)
    , wbc(prefix + u"_WBC"_s)
{
}

namespace {

char16_t escapeLetter(unsigned char byte)
{
    // A return of 0 means "no escape"; none of the letters is 0, so the two cases never meet.
    switch (byte) {
    case 0x00: return u'0';
    case 0x09: return u't';
    case 0x0A: return u'n';
    default: return 0;
    }
}

unsigned char escapedByte(QChar letter)
{
    switch (letter.unicode()) {
    case u'0': return 0x00;
    case u't': return 0x09;
    // Every letter other than '0' and 't' maps to LF. Only letters that escapeLetter produced
    // reach here.
    default: return 0x0A;
    }
}

} // namespace

QString escapeReceived(const QByteArray &bytes)
{
    ReceivedText received;
    received.append(bytes);
    return received.text();
}

qsizetype ReceivedText::append(const QByteArray &chunk)
{
    const qsizetype before = m_text.size();
    m_text.reserve(before + chunk.size() + 16);
    for (const char b : chunk) {
        const auto byte = static_cast<unsigned char>(b);
        if (const char16_t letter = escapeLetter(byte)) {
            // The position is recorded before the backslash is appended. Because text only grows
            // at its end, m_escapes stays ascending.
            m_escapes.append(m_text.size());
            m_text += u'\\';
            m_text += QChar(letter);
        } else {
            m_text += QChar(char16_t(byte));
        }
    }
    return before;
}

qsizetype ReceivedText::escapesBefore(qsizetype position) const
{
    // Counts escapes whose backslash lies strictly before position: with escapes at [2, 7],
    // position 7 gives 1.
    return std::lower_bound(m_escapes.cbegin(), m_escapes.cend(), position) - m_escapes.cbegin();
}

qsizetype ReceivedText::alignToCharacter(qsizetype position) const
{
    position = std::clamp<qsizetype>(position, 0, m_text.size());
    // Inside an escape (right after its backslash): move back to the backslash.
    if (position > 0 && std::binary_search(m_escapes.cbegin(), m_escapes.cend(), position - 1))
        return position - 1;
    return position;
}

QByteArray ReceivedText::bytes(qsizetype from, qsizetype to) const
{
    // Both ends are aligned, so a stretch never starts or ends between a backslash and its letter.
    from = alignToCharacter(from);
    to = alignToCharacter(to);
    QByteArray out;
    if (to <= from)
        return out;
    out.reserve(to - from);
    qsizetype e = escapesBefore(from);
    for (qsizetype i = from; i < to;) {
        if (e < m_escapes.size() && m_escapes[e] == i) {
            // A recorded escape gives one byte. A received backslash followed by '0' is not
            // recorded, so it comes back as the two bytes 0x5C 0x30.
            out += char(escapedByte(m_text[i + 1]));
            i += 2;
            ++e;
        } else {
            out += char(m_text[i].unicode());
            ++i;
        }
    }
    return out;
}

void ReceivedText::dropFront(qsizetype to)
{
    to = alignToCharacter(to);
    if (to <= 0)
        return;
    m_text.remove(0, to);
    // With escapes at [2, 7] and to = 5, the escape at 2 goes and 7 becomes 2.
    m_escapes.remove(0, escapesBefore(to));
    for (qsizetype &position : m_escapes)
        position -= to;
}

void ReceivedText::truncate(qsizetype from)
{
    from = alignToCharacter(from);
    if (from >= m_text.size())
        return;
    m_text.truncate(from);
    // Only escapes wholly before from are kept; the alignment above leaves none straddling the
    // cut.
    m_escapes.resize(escapesBefore(from));
}

void ReceivedText::clear()
{
    m_text.clear();
    m_escapes.clear();
}

} // namespace cbc
