#include "report/reportlayout.h"

#include "report/fieldexpressions.h"
#include "report/reportfonts.h"

#include <QPaintDevice>

namespace cbc {

namespace {

PagePrimitive primitive(PagePrimitive::Kind kind, const QString &name, const QRectF &rect = {})
{
    PagePrimitive p;
    p.kind = kind;
    p.objectName = name;
    p.rect = rect;
    return p;
}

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
        return m_footer ? pageBottom - m_footer->height : pageBottom;
    }

    void startPage()
    {
        m_report.pages.append(ReportPage{});
        m_y = m_layout.margins.top();
    }

    void finishPage()
    {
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
        if (band.fill.isValid()) {
            PagePrimitive fill = primitive(PagePrimitive::Kind::ShadedRectangle, band.name, area);
            fill.color = band.fill;
            fill.blend = band.fillBlend;
            add(fill);
        }
        for (const TemplateObject &object : band.objects)
            placeObject(object, area, row);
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

    void placeObject(const TemplateObject &object, const QRectF &band, const ReportRow *row)
    {
        const QRectF box = object.box.translated(band.topLeft());
        switch (object.kind) {
        case TemplateObject::Kind::Text:
            placeText(object, box, band, row);
            break;
        case TemplateObject::Kind::Picture:
            placePicture(object, box);
            break;
        case TemplateObject::Kind::Line: {
            PagePrimitive line = primitive(PagePrimitive::Kind::Line, object.name);
            line.line = QLineF(object.from + band.topLeft(), object.to + band.topLeft());
            line.penWidth = object.lineWidth;
            add(line);
            return;
        }
        }
        if (object.frameWidth > 0)
            addFrame(object.name, box, object.frameWidth);
    }

    void placeText(const TemplateObject &object, QRectF box, const QRectF &band, const ReportRow *row)
    {
        PagePrimitive text = primitive(PagePrimitive::Kind::Text, object.name);
        text.text = expandFields(object.text, m_data, row);
        text.font = object.font;
        text.alignment = object.alignment;
        if (object.fit != TemplateObject::Fit::None) {
            const double needed = textWidth(text.text, object.font, m_device) + 2 * kTextGapX;
            if (object.fit == TemplateObject::Fit::CentreOnBand) {
                box.setWidth(needed);
                box.moveLeft(band.left() + (band.width() - needed) / 2);
            } else if (needed > box.width()) {
                box.setWidth(needed);
            }
        }
        text.rect = box;
        add(text);
    }

    QImage pictureOf(const TemplateObject &object) const
    {
        if (!object.pictureName.isEmpty())
            return m_data.pictures.value(object.pictureName);
        const ReportRow &row = object.dataset == QStringView(ReportDatasets::settings) ? m_data.settings : m_data.caseRecord;
        return QImage::fromData(row.value(object.field).toByteArray());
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
    double m_y = 0;
};

} // namespace

PreparedReport layoutReport(const ReportTemplate &layout, const ReportData &data, const QPaintDevice &device)
{
    return LayoutRun(layout, data, device).run();
}

} // namespace cbc
