#pragma once

#include <QColor>
#include <QList>
#include <QMarginsF>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

namespace cbc {

// Report units are 1/96 inch throughout the template and the laid-out pages.
inline constexpr double kUnitsPerMm = 96.0 / 25.4;

struct FontSpec
{
    QString family;
    double pixelSize = 13; // character height in pixels at 96 per inch
    bool bold = false;
    bool operator==(const FontSpec &) const = default;
};

// One object of a band, positioned relative to the band's top left corner.
struct TemplateObject
{
    enum class Kind { Text, Picture, Line };
    enum class Fit {
        None,
        Widen,          // the box grows to the width of its text
        CentreOnBand    // the box takes the width of its text and is centred on the band
    };
    enum class Scaling { KeepAspect, Stretch };

    Kind kind = Kind::Text;
    QString name;
    QRectF box;              // text and picture
    QPointF from, to;        // line
    // Text: the expression printed, e.g. [setname."hospital"] or [DATE].
    QString text;
    FontSpec font;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop;
    Fit fit = Fit::None;
    // Picture: a field of a dataset (dataset + field) or a named picture of the report data.
    QString dataset;
    QString field;
    QString pictureName;
    Scaling scaling = Scaling::KeepAspect;
    double frameWidth = 0;   // 0: no frame
    double lineWidth = 1;    // line
};

struct TemplateBand
{
    enum class Kind {
        Title,      // once, at the top of the report
        Child,      // right after the band before it
        Data,       // once per row of its dataset
        PageFooter  // at the foot of every page
    };

    Kind kind = Kind::Title;
    QString name;
    QString dataset;          // data bands
    double height = 0;
    double bottomLineWidth = 0;
    double frameWidth = 0;
    QColor fill;              // invalid: no fill
    double fillBlend = 0;     // glass shade: the upper half blended with white by this much
    QList<TemplateObject> objects;
};

struct ReportTemplate
{
    QSizeF pageSize{210 * kUnitsPerMm, 297 * kUnitsPerMm};
    QMarginsF margins{10 * kUnitsPerMm, 10 * kUnitsPerMm, 10 * kUnitsPerMm, 10 * kUnitsPerMm};
    FontSpec defaultFont{QStringLiteral("Arial"), 13, false};
    QList<TemplateBand> bands;

    double printableWidth() const { return pageSize.width() - margins.left() - margins.right(); }
};

} // namespace cbc
