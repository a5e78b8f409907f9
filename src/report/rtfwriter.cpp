/*
 * Writes a prepared report as an RTF document whose every element is anchored to the page rather
 * than flowing as text. rtfDocument makes a fresh RtfBuilder, whose build walks each page three
 * times: shades go into one paragraph as shapes behind the text, texts and pictures become
 * page-positioned frames, and lines and rectangles go into a last paragraph as shapes in front.
 * The font table is filled as text frames ask for fonts, so the header is put together after the
 * body. A shape counter shared across all pages gives each shape its z-order and id.
 */
#include "report/rtfwriter.h"

#include "report/reportfonts.h"

#include <QBuffer>
#include <QImage>
#include <QStringList>
#include <cmath>

using namespace Qt::StringLiterals;

namespace cbc {

namespace {

// Worked example: the default 210 mm page width is 793.70 units, which becomes 11905.5 twips and
// rounds to 11906.
constexpr double kTwipsPerUnit = 15.0;   // 1440 per inch, 96 units per inch
constexpr double kEmuPerUnit = 9525.0;   // 914400 per inch
constexpr int kFrontLayer = 10000;        // z-order of lines and outlines, above every frame

int twips(double units)
{
    // std::lround rounds halves away from zero, e.g. 0.5 units is 7.5 twips and becomes 8.
    return int(std::lround(units * kTwipsPerUnit));
}

// Text as RTF: ASCII as it stands, everything else as \uN with an ASCII stand-in for old readers.
// Each run of escapes stands in a group of its own, so no reader takes the character after the
// stand-in for part of the escape.
QByteArray escaped(const QString &text)
{
    QByteArray out;
    bool inRun = false;
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        const bool plain = unit >= 0x20 && unit < 0x80;
        if (inRun && plain) {
            out += '}';
            inRun = false;
        }
        if (unit == u'\\' || unit == u'{' || unit == u'}') {
            out += '\\';
            out += char(unit);
        } else if (plain) {
            out += char(unit);
        } else if (unit == u'\t') {
            out += "\\tab ";
        } else if (unit == u'\n' || unit == u'\r') {
            out += "\\line ";
        } else {
            if (!inRun)
                out += '{';
            inRun = true;
            out += "\\u" + QByteArray::number(qint16(unit)) + '?';
        }
    }
    if (inRun)
        out += '}';
    return out;
}

class RtfBuilder
{
public:
    // Text is measured on this 1x1 image set to 1200 dots per inch (1200 / 0.0254 gives 47244 dots
    // per metre), not on any screen.
    explicit RtfBuilder(const PreparedReport &report)
        : m_report(report)
        , m_measuring(1, 1, QImage::Format_RGB32)
    {
        const int dotsPerMeter = qRound(1200 / 0.0254);
        m_measuring.setDotsPerMeterX(dotsPerMeter);
        m_measuring.setDotsPerMeterY(dotsPerMeter);
    }

    // The body is built first because fontIndex fills m_fonts while text frames are written, and
    // the font table at the head needs that list.
    QByteArray build()
    {
        QByteArray body;
        for (int page = 0; page < m_report.pages.size(); ++page) {
            // A page break goes before every page but the first, so no blank page ends the
            // document.
            if (page > 0)
                body += "\\pard\\plain\\page\n";
            const QList<PagePrimitive> &primitives = m_report.pages.at(page).primitives;
            // Shapes need a paragraph to stand in. Shades go behind the text; lines and outlines come
            // after the frames and in front of them, so no frame hides them.
            body += "\\pard\\plain\\f0\\fs2 ";
            for (const PagePrimitive &p : primitives) {
                if (p.kind == PagePrimitive::Kind::ShadedRectangle)
                    body += shade(p);
            }
            body += "\\par\n";
            for (const PagePrimitive &p : primitives) {
                if (p.kind == PagePrimitive::Kind::Text && !p.text.isEmpty())
                    body += textFrame(p);
                else if (p.kind == PagePrimitive::Kind::Picture)
                    body += pictureFrame(p);
            }
            body += "\\pard\\plain\\f0\\fs2 ";
            for (const PagePrimitive &p : primitives) {
                if (p.kind == PagePrimitive::Kind::Line || p.kind == PagePrimitive::Kind::Rectangle)
                    body += outline(p);
            }
            body += "\\par\n";
        }

        QByteArray doc = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl";
        for (int n = 0; n < m_fonts.size(); ++n) {
            // A family whose name contains one of these marks is declared with charset 134, the
            // RTF code for the simplified Chinese set.
            const bool chinese = m_fonts.at(n).contains(u"Ming"_s) || m_fonts.at(n).contains(u"宋"_s)
                                 || m_fonts.at(n).contains(u"Sun"_s);
            doc += "{\\f" + QByteArray::number(n) + "\\fnil" + (chinese ? "\\fcharset134 " : " ")
                   + escaped(m_fonts.at(n)) + ";}";
        }
        // The colour table's first entry is left empty for the automatic colour; black is entry 1.
        doc += "}\n{\\colortbl;\\red0\\green0\\blue0;}\n";
        // The paper takes the report's own page size; margins of 567 twips are 1 cm, but frames
        // and shapes are placed against the page and so do not move with them.
        doc += "\\paperw" + QByteArray::number(twips(m_report.pageSize.width())) + "\\paperh"
               + QByteArray::number(twips(m_report.pageSize.height()))
               + "\\margl567\\margr567\\margt567\\margb567\\viewkind1\n";
        doc += body;
        doc += "}\n";
        return doc;
    }

private:
    // Each family is listed once, by its place in the order first met; two fonts differing only in
    // size or weight share one index.
    int fontIndex(const FontSpec &spec)
    {
        const QString family = reportFont(spec).families().constFirst();
        qsizetype index = m_fonts.indexOf(family);
        if (index < 0) {
            index = m_fonts.size();
            m_fonts << family;
        }
        return int(index);
    }

    // \pvpg and \phpg measure the position from the page edge; a negative \absh asks for exactly
    // this height. Each side is at least 1 twip, and \dxfrtext0 and its neighbours leave no gap
    // around the frame.
    static QByteArray framePosition(const QRectF &rect)
    {
        return "\\pard\\plain\\pvpg\\phpg\\posx" + QByteArray::number(twips(rect.left())) + "\\posy"
               + QByteArray::number(twips(rect.top())) + "\\absw" + QByteArray::number(std::max(1, twips(rect.width())))
               + "\\absh-" + QByteArray::number(std::max(1, twips(rect.height()))) + "\\dxfrtext0\\dfrmtxtx0\\dfrmtxty0";
    }

    // Example with a box 80 units wide after the gaps and a text measuring 50: needed is 57 and
    // extra -7; centred, each side moves in by 3.5; right-aligned, the left edge moves right by 7;
    // left-aligned, the width becomes 57.
    QByteArray textFrame(const PagePrimitive &p)
    {
        // The frame is as wide as its text, placed as the alignment places the text in its box: a word
        // processor wraps what does not fit, and some draw a frame opaque.
        QRectF rect = p.rect.adjusted(kTextGapX, 0, -kTextGapX, 0);
        const double needed = textWidth(p.text, p.font, m_measuring) * 1.1 + 2;
        const double extra = needed - rect.width();
        if (p.alignment & Qt::AlignHCenter)
            rect.adjust(-extra / 2, 0, extra / 2, 0);
        else if (p.alignment & Qt::AlignRight)
            rect.setLeft(rect.left() - extra);
        else
            rect.setWidth(needed);
        const QByteArray alignment = (p.alignment & Qt::AlignHCenter) ? "\\qc"
                                     : (p.alignment & Qt::AlignRight) ? "\\qr"
                                                                      : "\\ql";
        // The line sits at the text's own top inside the box, as the painter puts it.
        // One line high, so a frame that a reader draws opaque covers no line of the band.
        rect.setTop(rect.top() + kTextGapY);
        // For a 13-unit font the frame is at most 18.25 units high, or less if the box is shorter.
        rect.setHeight(std::min(rect.height() - kTextGapY, p.font.pixelSize * 1.25 + 2));
        // A report unit is 0.75 point, so \fs in half-points is pixelSize × 1.5: 13 units gives
        // 19.5, rounded to 20. A 13-unit font gets an exact line spacing of 14.95 units, 224
        // twips.
        return framePosition(rect) + alignment + "\\sl-"
               + QByteArray::number(twips(p.font.pixelSize * 1.15)) + "\\slmult0\\sb0\\sa0 {\\f"
               + QByteArray::number(fontIndex(p.font)) + "\\fs" + QByteArray::number(std::lround(p.font.pixelSize * 1.5))
               + (p.font.bold ? "\\b " : " ") + escaped(p.text) + "}\\par\n";
    }

    // The picture is encoded to PNG in memory; picw and pich give its pixel size, picwgoal and
    // pichgoal the size it is drawn at on the page.
    static QByteArray pictureFrame(const PagePrimitive &p)
    {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        p.image.save(&buffer, "PNG");
        // Inside its outline, which a reader may draw beneath the frame.
        QByteArray out = framePosition(p.rect.adjusted(0.5, 0.5, -0.5, -0.5)) + "\\sl0\\sb0\\sa0 {\\pict\\pngblip\\picw"
                         + QByteArray::number(p.image.width()) + "\\pich" + QByteArray::number(p.image.height())
                         + "\\picwgoal" + QByteArray::number(twips(p.rect.width())) + "\\pichgoal"
                         + QByteArray::number(twips(p.rect.height())) + "\n";
        const QByteArray hex = png.toHex();
        // The hex dump is split into lines of 128 characters (64 bytes) so the file keeps short
        // lines.
        for (qsizetype at = 0; at < hex.size(); at += 128)
            out += hex.mid(at, 128) + '\n';
        out += "}\\par\n";
        return out;
    }

    // One shape property as an RTF group of name and value.
    static QByteArray property(const char *name, const QByteArray &value)
    {
        return QByteArray("{\\sp{\\sn ") + name + "}{\\sv " + value + "}}";
    }

    // Rectangles become unfilled shape type 1, lines shape type 20 spanning the box between their
    // ends.
    QByteArray outline(const PagePrimitive &p)
    {
        // A pen 1 unit wide becomes 9525 EMU.
        const QByteArray width = property("lineWidth", QByteArray::number(std::lround(p.penWidth * kEmuPerUnit)));
        if (p.kind == PagePrimitive::Kind::Rectangle)
            return shapeGroup(p.rect, 1, property("fFilled", "0") + width, false);
        QByteArray properties = width;
        // A normalized box would draw its line from top left to bottom right; a line rising to the
        // right, e.g. from (0,10) to (10,0), needs a vertical flip. Horizontal and vertical lines
        // never flip.
        if (p.line.dx() != 0 && p.line.dy() != 0 && (p.line.dx() < 0) != (p.line.dy() < 0))
            properties += property("fFlipV", "1");
        return shapeGroup(QRectF(p.line.p1(), p.line.p2()).normalized(), 20, properties, false);
    }

    // Two filled halves, as the painter draws the glass shade.
    QByteArray shade(const PagePrimitive &p)
    {
        // Example: channel 100 with blend 0.5 gives 100 + 155 × 0.5 = 177.5, cut to 177; blend 0
        // keeps the colour, 1 gives white.
        const auto lighten = [&](int channel) { return int(channel + (255 - channel) * p.blend); };
        const QColor light(lighten(p.color.red()), lighten(p.color.green()), lighten(p.color.blue()));
        QRectF upper = p.rect;
        upper.setHeight(p.rect.height() / 2);
        QRectF lower = p.rect;
        // The lower half starts where the upper ends, so the two halves meet with no gap even for
        // an odd height.
        lower.setTop(upper.bottom());
        return filledShape(upper, light) + filledShape(lower, p.color);
    }

    QByteArray filledShape(const QRectF &area, const QColor &color)
    {
        // RTF shape colours put red in the low byte: pure red (255,0,0) gives 255, pure blue gives
        // 16711680.
        const int bgr = color.red() | (color.green() << 8) | (color.blue() << 16);
        return shapeGroup(area, 1,
                          property("fFilled", "1") + property("fillColor", QByteArray::number(bgr)) + property("fLine", "0"),
                          true);
    }

    // Every shape raises the counter once, whichever page it is on, so each shplid is distinct
    // across the document. Shapes behind text take the count as z-order; front shapes add
    // kFrontLayer, placing them above every shade.
    QByteArray shapeGroup(const QRectF &area, int shapeType, const QByteArray &properties, bool behindText)
    {
        ++m_shapeCount;
        return "{\\shp{\\*\\shpinst\\shpleft" + QByteArray::number(twips(area.left())) + "\\shptop"
               + QByteArray::number(twips(area.top())) + "\\shpright" + QByteArray::number(twips(area.right()))
               + "\\shpbottom" + QByteArray::number(twips(area.bottom()))
               + "\\shpfhdr0\\shpbxpage\\shpbxignore\\shpbypage\\shpbyignore\\shpwr3\\shpwrk0\\shpfblwtxt" + (behindText ? "1" : "0") + "\\shpz"
               + QByteArray::number(behindText ? m_shapeCount : kFrontLayer + m_shapeCount) + "\\shplid" + QByteArray::number(1024 + m_shapeCount)
               + property("shapeType", QByteArray::number(shapeType)) + properties
               + property("fLayoutInCell", "1") + property("fBehindDocument", behindText ? "1" : "0") + "}}\n";
    }

    const PreparedReport &m_report;
    QImage m_measuring;
    QStringList m_fonts;
    int m_shapeCount = 0;
};

} // namespace

// A new builder per call starts each document with an empty font list and a shape count of zero.
QByteArray rtfDocument(const PreparedReport &report)
{
    return RtfBuilder(report).build();
}

} // namespace cbc
