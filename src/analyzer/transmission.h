#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace cbc {

// The three block markers: the analyzer's site prefix (a setting) followed by "_RBC", "_PLT", "_WBC".
struct BlockMarkers
{
    explicit BlockMarkers(const QString &prefix);
    QString rbc;
    QString plt;
    QString wbc;
};

inline constexpr QStringView kBlockEnd = u"KRZ";   // ends a histogram block
inline constexpr QStringView kSectionEnd = u"E:";  // ends a result section

// The text of received bytes: the bytes 0, 9 and 10 become the two characters "\0", "\t", "\n";
// every other byte the character of the same code (CR stays a CR, 0x80-0xFF become U+0080-U+00FF).
QString escapeReceived(const QByteArray &bytes);

// Everything received since the last import ended, as one text without chunk boundaries, and able to
// give back the exact bytes of any stretch of it (for captures: "\0" in the text may have been the
// byte 0 or a backslash followed by a zero).
class ReceivedText
{
public:
    // Appends a chunk; returns the length of the text before it.
    qsizetype append(const QByteArray &chunk);
    const QString &text() const { return m_text; }
    qsizetype size() const { return m_text.size(); }
    bool isEmpty() const { return m_text.isEmpty(); }

    // The received bytes of the text positions [from, to).
    QByteArray bytes(qsizetype from, qsizetype to) const;
    // Forgets the text in front of position `to` (never half an escape).
    void dropFront(qsizetype to);
    // Forgets the text from position `from` on (never half an escape).
    void truncate(qsizetype from);
    void clear();

private:
    qsizetype escapesBefore(qsizetype position) const;
    qsizetype alignToCharacter(qsizetype position) const;

    QString m_text;
    QList<qsizetype> m_escapes; // text positions of the escapes' backslashes, ascending
};

} // namespace cbc
