#pragma once

#include <QString>
#include <QStringList>

namespace cbc {

// The text of str in front of the first occurrence of substr; empty when substr does not occur
// (and when str begins with it). Exact, case-sensitive.
QString textBefore(const QString &substr, const QString &str); // GetBefore

// The text of str after the end of the first occurrence of substr; empty when substr does not occur.
QString textAfter(const QString &substr, const QString &str); // GetAfter

// Empty, or only characters with codes 0 to 32.
bool isBlank(QStringView text);

// Splits a text into lines at every CR, every LF and every CR LF pair. A break at the very end opens
// no further line, so the empty text has no lines.
QStringList splitLines(QStringView text);

// The comma-text rule: fields separated by a comma or by a run of characters with codes 1 to 32;
// double quotes enclose a field, two of them inside stand for one; a NUL ends the text.
// "a,,b" has an empty middle field, "a," an empty last one, the empty text none at all.
QStringList splitCommaText(QStringView text);

} // namespace cbc
