/*
 * Lays a report template out into pages for a given device. `LayoutRun` walks the bands in
 * template order and keeps a running vertical position `m_y`. Title and child bands are placed
 * once, and data bands once per row of their dataset. Only the first page footer counts; it is
 * held back from the flow and placed above the bottom margin when each page is finished. A band
 * that would cross the footer starts a new page. Text is expanded from the data and measured on
 * the device, and shrunk when it is wider than its room.
 */
#include "report/reportlayout.h"

#include "report/fieldexpressions.h"
#include "report/reportfonts.h"
#include "report/textroom.h"

#include "common/error.h"

#include <QPaintDevice>

using namespace Qt::StringLiterals;

namespace cbc {

namespace {

// A text never shrinks below a size a printer can still put on paper.
constexpr double kSmallestPixelSize = 1.0;

PagePrimitive primitive(PagePrimitive::Kind kind, const QString &name, const QRectF &rect = {})
{
    PagePrimitive p;
    p.kind = kind;
    p.objectName = name;
    p.rect = rect;
    return p;
}

// Used for a single `run`: `m_report` and `m_y` carry state from one band to the next.
class LayoutRun
{
public:
    LayoutRun(const ReportTemplate &layout, const ReportData &data, const QPaintDevice &device)
        : m_layout(layout)
        , m_data(data)
        , m_device(device)
    {
    }

    PreparedReport run()
    {
        m_report.pageSize = m_layout.pageSize;
        for (const TemplateBand &band : m_layout.bands) {
            // The footer must be known before the first page so that bodyBottom keeps room for it.
            if (band.kind == TemplateBand::Kind::PageFooter && !m_footer)
                m_footer = &band;
        }
        startPage();
        for (const TemplateBand &band : m_layout.bands) {
            switch (band.kind) {
            case TemplateBand::Kind::PageFooter:
                break;
            case TemplateBand::Kind::Data:
                for (const ReportRow &row : rowsOf(band))
                    placeFlowing(band, &row);
                break;
            case TemplateBand::Kind::Title:
            case TemplateBand::Kind::Child:
                placeFlowing(band, nullptr);
                break;
            }
        }
        finishPage();
        return m_report;
    }

private:
    // The result items give one row each, the case record and settings give one row, and any other
    // dataset gives none, so such a data band is not printed.
    QList<ReportRow> rowsOf(const TemplateBand &band) const
    {
        if (band.dataset == QStringView(ReportDatasets::resultItems))
            return m_data.resultItems;
        if (band.dataset == QStringView(ReportDatasets::caseRecord))
            return {m_data.caseRecord};
        if (band.dataset == QStringView(ReportDatasets::settings))
            return {m_data.settings};
        return {};
    }

    double bodyBottom() const
    {
        const double pageBottom = m_layout.pageSize.height() - m_layout.margins.bottom();
        // With an A4 page of 1123 units, a bottom margin of 38 and a footer of 60, bands may reach
        // 1025.
        return m_footer ? pageBottom - m_footer->height : pageBottom;
    }

    void startPage()
    {
        m_report.pages.append(ReportPage{});
        // Every page starts its bands at the top margin.
        m_y = m_layout.margins.top();
    }

    void finishPage()
    {
        // The footer is placed at the bottom of the body, just above the bottom margin, whatever
        // height the page's bands reached.
        if (m_footer)
            placeBand(*m_footer, bodyBottom(), nullptr);
    }

    void placeFlowing(const TemplateBand &band, const ReportRow *row)
    {
        // A band taller than a whole page is printed anyway rather than looping over empty pages.
        if (m_y + band.height > bodyBottom() && m_y > m_layout.margins.top()) {
            finishPage();
            startPage();
        }
        placeBand(band, m_y, row);
        m_y += band.height;
    }

    void add(PagePrimitive primitive) { m_report.pages.last().primitives.append(std::move(primitive)); }

    void placeBand(const TemplateBand &band, double top, const ReportRow *row)
    {
        const QRectF area(m_layout.margins.left(), top, m_layout.printableWidth(), band.height);
        // The fill is added before the objects and the frame, and primitives are drawn in order,
        // so everything else stays visible on top of it.
        if (band.fill.isValid()) {
            PagePrimitive fill = primitive(PagePrimitive::Kind::ShadedRectangle, band.name, area);
            fill.color = band.fill;
            fill.blend = band.fillBlend;
            add(fill);
        }
        for (const TemplateObject &object : band.objects)
            placeObject(object, band, area, row);
        if (band.frameWidth > 0)
            addFrame(band.name, area, band.frameWidth);
        if (band.bottomLineWidth > 0) {
            PagePrimitive line = primitive(PagePrimitive::Kind::Line, band.name);
            line.line = QLineF(area.bottomLeft(), area.bottomRight());
            line.penWidth = band.bottomLineWidth;
            add(line);
        }
    }

    void addFrame(const QString &name, const QRectF &rect, double width)
    {
        PagePrimitive frame = primitive(PagePrimitive::Kind::Rectangle, name, rect);
        frame.penWidth = width;
        add(frame);
    }

    void placeObject(const TemplateObject &object, const TemplateBand &band, const QRectF &area, const ReportRow *row)
    {
        // Object boxes are relative to their band's top left corner.
        const QRectF box = object.box.translated(area.topLeft());
        switch (object.kind) {
        case TemplateObject::Kind::Text:
            placeText(object, band, box, area, row);
            break;
        case TemplateObject::Kind::Picture:
            placePicture(object, box);
            break;
        case TemplateObject::Kind::Line: {
            PagePrimitive line = primitive(PagePrimitive::Kind::Line, object.name);
            line.line = QLineF(object.from + area.topLeft(), object.to + area.topLeft());
            line.penWidth = object.lineWidth;
            add(line);
            // A line object returns here, so the frame step below never applies to it.
            return;
        }
        }
        if (object.frameWidth > 0)
            addFrame(object.name, box, object.frameWidth);
    }

    // Texts longer than their room shrink until they fit, so that nothing overprints a neighbour or
    // runs past the printable width; a box that widens or centres takes the width of its text.
    void placeText(const TemplateObject &object, const TemplateBand &band, QRectF box, const QRectF &area,
                   const ReportRow *row)
    {
        PagePrimitive text = primitive(PagePrimitive::Kind::Text, object.name);
        text.text = expandFields(object.text, m_data, row);
        text.font = object.font;
        text.alignment = object.alignment;
        const TextRoom room = roomOf(object, band, area.width());
        // The room to the right of the box serves left-aligned text; centred text gets what is
        // free on both sides of its centre, and right-aligned text the room to the left of its
        // right edge.
        const Qt::Alignment horizontal = object.alignment & Qt::AlignHorizontal_Mask;
        double available = room.right - object.box.left();
        if (object.fit == TemplateObject::Fit::CentreOnBand)
            available = centredWidth(room, area.width() / 2);
        else if (horizontal & Qt::AlignHCenter)
            available = centredWidth(room, object.box.center().x());
        else if (horizontal & Qt::AlignRight)
            available = object.box.right() - room.left;
        double needed = measured(text.text, text.font);
        // An empty text keeps its font, since shrinking would have nothing to measure.
        if (needed > available && !text.text.isEmpty()) {
            text.font = shrunkToFit(text.text, object.font, available);
            needed = measured(text.text, text.font);
        }
        if (object.fit == TemplateObject::Fit::CentreOnBand) {
            box.setWidth(needed);
            // Band left 20, width 700, text 100: the box starts at 20 + 300 = 320.
            box.moveLeft(area.left() + (area.width() - needed) / 2);
        } else if (object.fit == TemplateObject::Fit::Widen && needed > box.width()) {
            // Widen only ever grows the box; a shorter text keeps the template width.
            box.setWidth(needed);
        }
        text.rect = box;
        add(text);
    }

    double measured(const QString &text, const FontSpec &font) const
    {
        // The gaps on both sides are part of the width the text needs.
        return textWidth(text, font, m_device) + 2 * kTextGapX;
    }

    FontSpec shrunkToFit(const QString &text, const FontSpec &font, double available) const
    {
        FontSpec fitted = font;
        const double room = std::max(available - 2 * kTextGapX, 0.0);
        // Widths follow the size nearly in proportion; hinting may leave a little over, hence a few rounds.
        for (int round = 0; round < 8; ++round) {
            const double width = textWidth(text, fitted, m_device);
            if (width <= room || width <= 0)
                break;
            // Width 200 in a room of 150 at 16 pixels gives 16 × 0.75 × 0.99 = 11.88; the extra 1%
            // takes up the hinting rest. The size never drops below 1 pixel.
            fitted.pixelSize = std::max(fitted.pixelSize * room / width * 0.99, kSmallestPixelSize);
            if (fitted.pixelSize <= kSmallestPixelSize)
                break;
        }
        // After eight rounds or at the smallest size, the font is returned as it stands even if
        // the text is still wider.
        return fitted;
    }

    QImage pictureOf(const TemplateObject &object) const
    {
        if (!object.pictureName.isEmpty())
            return m_data.pictures.value(object.pictureName);
        // Any dataset other than settings reads the case record; the field holds the picture's
        // encoded bytes.
        const ReportRow &row = object.dataset == QStringView(ReportDatasets::settings) ? m_data.settings : m_data.caseRecord;
        const auto value = row.constFind(object.field);
        if (value == row.cend())
            throw Error(u"报表模板中的图片 %1 所用的字段不存在：[%2.\"%3\"]"_s.arg(object.name, object.dataset, object.field));
        return QImage::fromData(value->toByteArray());
    }

    void placePicture(const TemplateObject &object, const QRectF &box)
    {
        const QImage image = pictureOf(object);
        if (image.isNull())
            return; // no logo set, or a template picture the report has no data for
        QRectF target = box;
        if (object.scaling == TemplateObject::Scaling::KeepAspect) {
            const QSizeF fitted = QSizeF(image.size()).scaled(box.size(), Qt::KeepAspectRatio);
            target = QRectF(QPointF(), fitted);
            // A 400×200 image in a 100×100 box becomes 100×50, centred in the box.
            target.moveCenter(box.center());
        }
        PagePrimitive picture = primitive(PagePrimitive::Kind::Picture, object.name, target);
        picture.image = image;
        add(picture);
    }

    const ReportTemplate &m_layout;
    const ReportData &m_data;
    const QPaintDevice &m_device;
    const TemplateBand *m_footer = nullptr;
    PreparedReport m_report;
    // The top of the next flowing band on the current page, in report units.
    double m_y = 0;
};

} // namespace

PreparedReport layoutReport(const ReportTemplate &layout, const ReportData &data, const QPaintDevice &device)
{
    return LayoutRun(layout, data, device).run();
}

} // namespace cbc
