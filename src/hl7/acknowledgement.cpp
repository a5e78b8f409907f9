/*
 * Turns the bytes of an HL7 acknowledgement into an Acknowledgement. The separators come from the
 * MSH header. The first MSA segment supplies the code, the control id and the reason. The first
 * ERR segment supplies a fallback reason for a negative answer. An unknown MSA code makes the
 * whole message count as no acknowledgement.
 */
#include "hl7/acknowledgement.h"

#include "hl7/hl7text.h"

#include <QRegularExpression>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace cbc::hl7 {

namespace {

// The text of an ERR segment: ERR-8 (user message), else ERR-3's text, else ERR-1's (v2.3 and older).
QString errorText(const QStringList &fields, QChar componentSeparator)
{
    // For ERR-8 the first component is tried; for ERR-3 and ERR-1 the second, then the first. For
    // example, ERR-3 "207^Application internal error" yields "Application internal error".
    for (int index : {8, 3, 1}) {
        if (fields.size() <= index)
            continue;
        const QStringList parts = fields[index].split(componentSeparator);
        for (int part : {index == 8 ? 0 : 1, 0})
            if (part < parts.size() && !parts[part].isEmpty())
                return unescaped(parts[part]);
    }
    return {};
}

} // namespace

std::optional<Acknowledgement> parseAcknowledgement(const QByteArray &message)
{
    const QString text = QString::fromUtf8(message);
    // Indexes 3 and 4 must exist, because MSH is followed directly by the field and component
    // separators, as in "MSH|^~\&".
    if (!text.startsWith(u"MSH"_s) || text.size() < 8)
        return std::nullopt;
    const QChar fieldSeparator = text[3];
    const QChar componentSeparator = text[4];
    std::optional<Acknowledgement> ack;
    QString errText;
    for (const QString &line : text.split(QRegularExpression(u"[\r\n]+"_s), Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(fieldSeparator);
        // Only the first MSA counts; any later one is ignored.
        if (fields[0] == u"MSA"_s && fields.size() > 1 && !ack) {
            const QString code = fields[1].trimmed();
            Acknowledgement found;
            if (code == u"AA"_s || code == u"CA"_s)
                found.code = Acknowledgement::Code::Accepted;
            else if (code == u"AE"_s || code == u"CE"_s)
                found.code = Acknowledgement::Code::Error;
            else if (code == u"AR"_s || code == u"CR"_s)
                found.code = Acknowledgement::Code::Rejected;
            else
                return std::nullopt;
            // Only the first component of MSA-2 is kept, and fields.value gives an empty string
            // for a missing field.
            found.controlId = fields.value(2).split(componentSeparator).value(0);
            found.reason = unescaped(fields.value(3));
            ack = found;
        } else if (fields[0] == u"ERR"_s && errText.isEmpty()) {
            errText = errorText(fields, componentSeparator);
        }
    }
    // A negative answer without MSA-3 takes the ERR text, and a fixed Chinese message if that is
    // empty too.
    if (ack && !ack->accepted() && ack->reason.isEmpty())
        ack->reason = errText.isEmpty() ? u"接收方拒收，未说明原因"_s : errText;
    // An accepted answer never carries a reason, even when MSA-3 had one.
    if (ack && ack->accepted())
        ack->reason.clear();
    return ack;
}

} // namespace cbc::hl7
