#include "report/reportfonts.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHash>
#include <QPaintDevice>

using namespace Qt::StringLiterals;

namespace cbc {

namespace {

const QString &chineseFallback()
{
    static const QString family = u"AR PL UMing CN"_s;
    return family;
}

QString availableFamily(const QString &family)
{
    // Remembers each family asked for, whether it was substituted or kept, so the font database is
    // asked only once per name.
    static QHash<QString, QString> resolved;
    const auto known = resolved.constFind(family);
    if (known != resolved.cend())
        return *known;
    static const QHash<QString, QString> stand_ins{
        {u"宋体"_s, chineseFallback()},
        {u"SimSun"_s, chineseFallback()},
        {u"Arial"_s, u"Liberation Sans"_s},
    };
    QString result = family;
    if (!QFontDatabase::hasFamily(family) && stand_ins.contains(family))
        result = stand_ins.value(family);
    resolved.insert(family, result);
    return result;
}

} // namespace

QFont reportFont(const FontSpec &spec)
{
    QFont font;
    font.setFamilies({availableFamily(spec.family), chineseFallback()});
    // A pixel at 96 per inch is three quarters of a point; the device turns points into its pixels.
    font.setPointSizeF(spec.pixelSize * 0.75);
    font.setBold(spec.bold);
    // With kerning off, a character's advance does not depend on the character beside it.
    font.setKerning(false);
    return font;
}

double unitScale(const QPaintDevice &device)
{
    // 1200 dpi gives 12.5 device pixels per unit; 150 dpi gives 1.5625.
    return device.logicalDpiX() / 96.0;
}

double textWidth(const QString &text, const FontSpec &spec, const QPaintDevice &device)
{
    const QFontMetricsF metrics(reportFont(spec), &device);
    // The advance comes in device pixels; dividing by the scale turns it into report units.
    return metrics.horizontalAdvance(text) / unitScale(device);
}

} // namespace cbc
