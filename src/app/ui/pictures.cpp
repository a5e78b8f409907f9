/*
 * Paints the program's pictures at run time with QPainter. A shared helper draws a shaded disc:
 * the login background scatters such discs over a diagonal gradient, and the emblem pairs two of
 * them with a curve built from line segments. The application icon is built from
 * paintApplicationIcon at several pixel sizes. Each function makes its own pixmap and painter, so
 * the functions share no state and can be called in any order.
 */
#include "app/ui/pictures.h"

#include "appicon.h"

#include <QIcon>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace cbc::pictures {

namespace {

// A red blood cell seen from above: a disc with a paler centre.
void paintCell(QPainter &p, const QPointF &centre, qreal radius, const QColor &colour)
{
    // The gradient is centred on the disc and reaches its rim, so stop 0 is the middle and stop 1
    // the edge: lighter inward, darker at the rim.
    QRadialGradient gradient(centre, radius);
    gradient.setColorAt(0.0, colour.lighter(150));
    gradient.setColorAt(0.55, colour.lighter(115));
    gradient.setColorAt(0.85, colour);
    gradient.setColorAt(1.0, colour.darker(120));
    p.setPen(Qt::NoPen);
    p.setBrush(gradient);
    p.drawEllipse(centre, radius, radius);
}

} // namespace

QPixmap loginBackground(const QSize &size)
{
    QPixmap pixmap(size);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, size.width(), size.height());
    sky.setColorAt(0.0, QColor(0x2E, 0x7D, 0x8C));
    sky.setColorAt(1.0, QColor(0xB9, 0xE0, 0xE3));
    // The gradient covers every pixel, so the pixmap needs no fill first; the cells are then
    // blended over it with their alpha.
    p.fillRect(pixmap.rect(), sky);
    // Positions are fractions of the size, but radii are pixels, so the cells spread out with the
    // window and keep their size. For example, on 800 × 600 the first cell sits at (624, 132) with
    // radius 70.
    const struct { qreal x, y, r; int alpha; } cells[] = {
        {0.78, 0.22, 70, 170}, {0.90, 0.45, 46, 150}, {0.66, 0.48, 38, 120}, {0.12, 0.18, 30, 90},
        {0.30, 0.58, 24, 80},  {0.84, 0.70, 28, 110}, {0.55, 0.14, 20, 90},
    };
    for (const auto &c : cells) {
        QColor colour(0xC6, 0x3C, 0x3C);
        colour.setAlpha(c.alpha);
        paintCell(p, QPointF(c.x * size.width(), c.y * size.height()), c.r, colour);
    }
    return pixmap;
}

QPixmap laboratoryEmblem(const QSize &size)
{
    QPixmap pixmap(size);
    // Filled transparent first, because the emblem paints only parts of its area.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Sizes follow the height, so the discs keep their proportions; only the curve stretches with
    // the width.
    const qreal h = size.height();
    paintCell(p, QPointF(h * 0.45, h * 0.5), h * 0.36, QColor(0xC0, 0x39, 0x2B));
    paintCell(p, QPointF(h * 0.95, h * 0.38), h * 0.24, QColor(0xD3, 0x54, 0x48));
    QPen pen(QColor(0x2C, 0x3E, 0x50), 2);
    p.setPen(pen);
    QPainterPath trace;
    trace.moveTo(h * 1.25, h * 0.75);
    const qreal x0 = h * 1.25;
    // The curve runs from x0 to 4 pixels inside the right edge, over 41 points.
    const qreal w = size.width() - x0 - 4;
    for (int i = 0; i <= 40; ++i) {
        const qreal t = i / 40.0;
        // Two Gaussian peaks lift the line above its baseline at 0.75 of the height: one at t =
        // 0.35 of height 0.45 and one at t = 0.7 of height 0.25. At t = 0.35 the second term is
        // negligible, so the point lies at about 0.30 of the height.
        const qreal bump = std::exp(-std::pow((t - 0.35) / 0.12, 2)) * 0.45 + std::exp(-std::pow((t - 0.7) / 0.08, 2)) * 0.25;
        trace.lineTo(x0 + t * w, h * (0.75 - bump));
    }
    p.drawPath(trace);
    return pixmap;
}

QIcon applicationIcon()
{
    // The same drawing as the icon the package installs for the menu entry.
    QIcon icon;
    // Each size is painted separately, so QIcon picks the nearest drawing instead of scaling one
    // picture.
    for (const int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addPixmap(QPixmap::fromImage(paintApplicationIcon(size)));
    return icon;
}

} // namespace cbc::pictures
