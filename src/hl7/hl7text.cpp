/*
 * Converts text to and from HL7 escape sequences and formats times the way HL7 writes them.
 * escaped and unescaped reverse each other for the five separators and the two line breaks.
 */
#include "hl7/hl7text.h"

using namespace Qt::StringLiterals;

namespace cbc::hl7 {

QString escaped(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'\\': out += u"\\E\\"_s; break;
        case u'|': out += u"\\F\\"_s; break;
        case u'^': out += u"\\S\\"_s; break;
        case u'&': out += u"\\T\\"_s; break;
        case u'~': out += u"\\R\\"_s; break;
        case u'\r': out += u"\\X0D\\"_s; break;
        case u'\n': out += u"\\X0A\\"_s; break;
        default: out += c;
        }
    }
    return out;
}

QString unescaped(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A backslash with no closing backslash after it is copied as it is; otherwise the text
        // between the two is one escape sequence.
        const qsizetype end = text[i] == u'\\' ? text.indexOf(u'\\', i + 1) : -1;
        if (end < 0) {
            out += text[i];
            continue;
        }
        // For example, "a\F\b" gives the sequence "F" and then i jumps to the closing backslash,
        // so the output is "a|b". In an X sequence, the hex bytes are read as Latin-1. Unknown
        // sequences add nothing.
        const QString sequence = text.mid(i + 1, end - i - 1);
        if (sequence == u"E"_s)
            out += u'\\';
        else if (sequence == u"F"_s)
            out += u'|';
        else if (sequence == u"S"_s)
            out += u'^';
        else if (sequence == u"T"_s)
            out += u'&';
        else if (sequence == u"R"_s)
            out += u'~';
        else if (sequence.startsWith(u'X'))
            out += QString::fromLatin1(QByteArray::fromHex(sequence.mid(1).toLatin1()));
        else if (sequence == u".br"_s)
            out += u'\n';
        // Highlighting and other formatting sequences carry no text.
        i = end;
    }
    return out;
}

QString timestamp(const QDateTime &time)
{
    // The result has seconds precision and no zone; the QDateTime is formatted in its own time
    // spec.
    return time.toString(u"yyyyMMddHHmmss"_s);
}

} // namespace cbc::hl7
