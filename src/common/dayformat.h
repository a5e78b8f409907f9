#pragma once

#include <QDate>
#include <QString>
#include <QVariant>

namespace cbc {

// Whole days as the operator reads and types them: the short date format of the regional settings,
// always with a four-digit year (a two-digit year would put "26" in 1926).
QString shortDateFormat();

// A typed day: the short date format, or the stored ISO form "yyyy-MM-dd" (a time after it is
// dropped). An invalid QDate when the text is no date.
QDate parseDay(const QString &text);

// A stored day in the short date format; a value that is no date is shown as it stands.
QString dayText(const QVariant &stored);

} // namespace cbc
