#include "appicon.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

namespace cbc {

namespace {

constexpr qreal kCanvas = 256; // the drawing's own units; the painter scales them to the size asked

// Two cell populations, as a histogram shows them: a tall narrow peak and a low wide one.
qreal curveHeight(qreal t)
{
    return std::exp(-std::pow((t - 0.30) / 0.12, 2)) + 0.45 * std::exp(-std::pow((t - 0.66) / 0.11, 2));
}

void paintTile(QPainter &p)
{
    QLinearGradient teal(0, 16, 0, 240);
    teal.setColorAt(0.0, QColor(0x3F, 0x9C, 0xAB));
    teal.setColorAt(1.0, QColor(0x1B, 0x57, 0x63));
    p.setPen(Qt::NoPen);
    p.setBrush(teal);
    p.drawRoundedRect(QRectF(12, 12, 232, 232), 46, 46);
}

void paintCurve(QPainter &p)
{
    const qreal left = 34, right = 222, base = 206, height = 92;
    QPainterPath curve;
    curve.moveTo(left, base);
    for (int i = 0; i <= 64; ++i) {
        const qreal t = i / 64.0;
        curve.lineTo(left + t * (right - left), base - height * curveHeight(t));
    }
    QPainterPath area = curve;
    area.lineTo(right, base);
    area.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 60));
    p.drawPath(area);
    p.setPen(QPen(Qt::white, 9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(curve);
}

// Seen from above, a red blood cell is a disc whose middle is thinner and so paler than its rim.
void paintCell(QPainter &p, const QPointF &centre, qreal radius)
{
    const QColor rim(0xC6, 0x28, 0x28);
    QRadialGradient body(centre, radius);
    body.setColorAt(0.0, QColor(0xF2, 0x9A, 0x94));
    body.setColorAt(0.38, QColor(0xE5, 0x6B, 0x64));
    body.setColorAt(0.66, rim);
    body.setColorAt(0.88, rim.darker(115));
    body.setColorAt(1.0, rim.darker(150));
    p.setPen(QPen(Qt::white, 7));
    p.setBrush(body);
    p.drawEllipse(centre, radius, radius);
}

} // namespace

QImage paintApplicationIcon(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / kCanvas, size / kCanvas);
    paintTile(p);
    if (size >= 32) {
        paintCurve(p);
        paintCell(p, QPointF(166, 86), 54);
    } else {
        paintCell(p, QPointF(128, 128), 82);
    }
    p.end();
    return image;
}

} // namespace cbc
