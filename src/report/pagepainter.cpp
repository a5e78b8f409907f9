/*
 * Draws the primitives of a laid-out page in their stored order, so a later primitive covers an
 * earlier one. Every coordinate and pen width is multiplied by the same scale before drawing.
 * `paintPage` saves and restores the painter, so the pen, brush and font it sets do not leak to
 * the caller. Texts, pictures, lines, outlined rectangles and two-tone shaded rectangles each have
 * their own drawing step.
 */
#include "report/pagepainter.h"

#include "report/reportfonts.h"

#include <QPainter>

namespace cbc {

namespace {

QRectF scaled(const QRectF &rect, double scale)
{
    return {rect.x() * scale, rect.y() * scale, rect.width() * scale, rect.height() * scale};
}

QPen outline(const PagePrimitive &p, double scale)
{
    // Width 0 keeps the thinnest line the device can draw.
    QPen pen(p.color, p.penWidth * scale);
    // A flat cap ends the line exactly at its endpoints instead of extending it by half the pen
    // width.
    pen.setCapStyle(Qt::FlatCap);
    return pen;
}

void paintShade(QPainter &painter, const PagePrimitive &p, double scale)
{
    // Glass style: the upper half lightened towards white, the lower half in the colour itself.
    const QRectF area = scaled(p.rect, scale);
    const QColor &c = p.color;
    // Moves a channel by `blend` of its distance to 255: channel 100 with blend 0.5 gives 100 +
    // 77.5, truncated to 177.
    const auto lighten = [&](int channel) { return int(channel + (255 - channel) * p.blend); };
    const QColor light(lighten(c.red()), lighten(c.green()), lighten(c.blue()));
    QRectF upper = area;
    upper.setHeight(area.height() / 2);
    QRectF lower = area;
    // The lower half starts where the upper one ends, so no gap or overlap appears whatever the
    // height.
    lower.setTop(upper.bottom());
    painter.fillRect(upper, light);
    painter.fillRect(lower, c);
}

void paintText(QPainter &painter, const PagePrimitive &p, double scale)
{
    painter.setFont(reportFont(p.font));
    painter.setPen(Qt::black);
    // The text gaps are taken off in report units first, then the inner box is scaled.
    // TextDontClip still draws a text that is wider than its box.
    const QRectF inner = scaled(p.rect.adjusted(kTextGapX, kTextGapY, -kTextGapX, -kTextGapY), scale);
    painter.drawText(inner, int(p.alignment) | Qt::TextSingleLine | Qt::TextDontClip, p.text);
}

} // namespace

void paintPage(QPainter &painter, const ReportPage &page, double scale, const QSet<int> &highlighted)
{
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (int index = 0; index < page.primitives.size(); ++index) {
        const PagePrimitive &p = page.primitives.at(index);
        switch (p.kind) {
        case PagePrimitive::Kind::Text:
            // The marker is filled before the text is drawn, so it lies behind the glyphs.
            if (highlighted.contains(index))
                painter.fillRect(scaled(p.rect, scale), QColor(255, 230, 0));
            paintText(painter, p, scale);
            break;
        case PagePrimitive::Kind::Picture:
            painter.drawImage(scaled(p.rect, scale), p.image);
            break;
        case PagePrimitive::Kind::Line:
            painter.setPen(outline(p, scale));
            painter.drawLine(QLineF(p.line.p1() * scale, p.line.p2() * scale));
            break;
        case PagePrimitive::Kind::Rectangle:
            painter.setPen(outline(p, scale));
            // The brush is cleared so that only the outline is drawn.
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(scaled(p.rect, scale));
            break;
        case PagePrimitive::Kind::ShadedRectangle:
            paintShade(painter, p, scale);
            break;
        }
    }
    painter.restore();
}

} // namespace cbc
