/*
 * Converts whole days between their stored form, a QDate or ISO text, and the regional short date
 * format the operator types and reads.
 */
#include "common/dayformat.h"

#include <QLocale>

using namespace Qt::StringLiterals;

namespace cbc {

namespace {

QDate storedDay(const QVariant &value)
{
    if (value.typeId() == QMetaType::QDate || value.typeId() == QMetaType::QDateTime)
        return value.toDate();
    // Text keeps only its first ten characters, so a stored timestamp text reads as its day.
    return QDate::fromString(value.toString().trimmed().left(10), Qt::ISODate);
}

} // namespace

QString shortDateFormat()
{
    QString format = QLocale().dateFormat(QLocale::ShortFormat);
    if (!format.contains(u"yyyy"_s))
        format.replace(u"yy"_s, u"yyyy"_s);
    return format;
}

QDate parseDay(const QString &text)
{
    const QString typed = text.trimmed();
    const QDate local = QLocale().toDate(typed, shortDateFormat());
    if (local.isValid())
        return local;
    const QDate iso = QDate::fromString(typed.left(10), Qt::ISODate);
    // Only the stored form itself, or that form followed by a time.
    if (iso.isValid() && (typed.size() == 10 || typed.at(10) == u'T' || typed.at(10) == u' '))
        return iso;
    return {};
}

QString dayText(const QVariant &stored)
{
    if (stored.isNull() || stored.toString().isEmpty())
        return {};
    const QDate day = storedDay(stored);
    // A value that is not a valid day falls back to its raw text, so a value stored in an
    // unexpected form can still be seen.
    return day.isValid() ? QLocale().toString(day, shortDateFormat()) : stored.toString();
}

} // namespace cbc
