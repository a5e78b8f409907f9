#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace cbc::hl7 {

// What the receiving system answered to one message.
struct Acknowledgement
{
    enum class Code { Accepted, Error, Rejected };
    Code code = Code::Accepted;
    QString controlId; // MSA-2: the control id of the message it answers
    QString reason;    // MSA-3, or the ERR segment's text, unescaped; empty when accepted

    bool accepted() const { return code == Code::Accepted; }
};

// Reads an ACK (its MSH and MSA); none when the bytes are no acknowledgement. Original (AA/AE/AR) and
// enhanced (CA/CE/CR) codes both count.
std::optional<Acknowledgement> parseAcknowledgement(const QByteArray &message);

} // namespace cbc::hl7
