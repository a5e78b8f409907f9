#pragma once

#include <QDateTime>
#include <QString>

namespace cbc::hl7 {

// Text placed into one component of a field: the separators | ^ ~ \ & and line breaks become escape
// sequences, so a name holding any of them arrives whole and cannot open a field or segment of its own.
QString escaped(const QString &text);
// The reverse, for the texts an acknowledgement carries.
QString unescaped(const QString &text);

// A time as HL7 writes it: yyyyMMddHHmmss.
QString timestamp(const QDateTime &time);

} // namespace cbc::hl7
