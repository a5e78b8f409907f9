/*
 * Reads a report template from XML into a ReportTemplate, refusing any number, choice or name a
 * page could not be laid out with. readTemplate first caps the size, then scans the whole document
 * once for entities, then has TemplateParser walk it with one QXmlStreamReader: a <report> root
 * holding <page>, <default-font> and <band> elements, each band holding <text>, <picture> and
 * <line> objects. Content problems are thrown as TemplateFault while the reader still stands on
 * the element at fault, so readTemplate can turn them into Error with that line and column.
 * readTemplateFile and builtInTemplate feed it from a file or from the built-in resource.
 */
#include "report/templatereader.h"
#include "common/fileerrors.h"

#include "common/error.h"
#include "report/fieldexpressions.h"
#include "report/reportdata.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>
#include <cmath>

using namespace Qt::StringLiterals;

// The built-in template lives in a resource of this static library, which needs registering by hand.
static void registerReportResources()
{
    // Q_INIT_RESOURCE must be called outside any namespace, which is why this function stands at
    // global scope.
    Q_INIT_RESOURCE(report);
}

namespace cbc {

namespace {

// The numbers a page can be laid out with; anything outside, nan and infinity included, is refused
// naming the object, since it would lay out a blank or broken page. Lengths are in report units
// (1/96 inch): positions, sizes and pen widths up to 8000, about 2.1 m, the tallest page with room to
// spare. A page is 10 to 2000 mm a side. Font sizes are character heights in report units: 1 to 200
// points. A fill blend is a fraction.
struct Range
{
    // Both bounds are inclusive; note is appended to the out-of-range message to name the unit.
    double min;
    double max;
    const char16_t *note = u"";
};

// Font ranges are in report units: 1 point is 1.333 units, so kFontSize runs from 1.333 to 266.67.
constexpr double kPixelsPerPoint = 96.0 / 72.0;
// 8000 units is 8000 / 96 inches, about 83 inches or 2.1 m.
constexpr Range kLength{0, 8000, u"（单位 1/96 英寸）"};
constexpr Range kPageSideMm{10, 2000, u"（毫米）"};
constexpr Range kMarginMm{0, 2000, u"（毫米）"};
constexpr Range kFontSize{1 * kPixelsPerPoint, 200 * kPixelsPerPoint, u"（1 到 200 磅）"};
constexpr Range kFraction{0, 1};

// A fault in the template's own content, raised while the reader stands on the element at fault.
struct TemplateFault
{
    QString text;
};

class TemplateParser
{
public:
    explicit TemplateParser(const QByteArray &xml)
        : m_xml(xml)
    {
    }

    // A <default-font> affects only the bands after it, since each band takes the default font as
    // it stands when the band is read. A second <page> replaces the first.
    ReportTemplate parse()
    {
        ReportTemplate result;
        // Returns false both for an empty document and for one that breaks before its first
        // element; readTemplate then reports the reader's own error if it has one.
        if (!m_xml.readNextStartElement())
            throw TemplateFault{u"没有内容"_s};
        if (m_xml.name() != u"report"_s)
            throw TemplateFault{u"根元素应为 <report>，而不是 <%1>"_s.arg(m_xml.name())};
        // Returns false at </report>, ending the loop with the reader past the root's children.
        while (m_xml.readNextStartElement()) {
            const auto name = m_xml.name();
            if (name == u"page"_s)
                readPage(result);
            else if (name == u"default-font"_s)
                result.defaultFont = readFont(FontSpec{});
            else if (name == u"band"_s)
                result.bands << readBand(result.defaultFont);
            else
                throw unknownElement();
        }
        if (result.bands.isEmpty())
            throw TemplateFault{u"模板中没有任何栏"_s};
        return result;
    }

    // Exposed so readTemplate can report the line and column the parse stopped at.
    const QXmlStreamReader &reader() const { return m_xml; }

private:
    TemplateFault unknownElement() const { return {u"未知的元素 <%1>"_s.arg(m_xml.name())}; }

    bool has(const QString &attribute) const { return m_xml.attributes().hasAttribute(attribute); }
    // An absent attribute gives the fallback; a present but empty one gives an empty string.
    QString text(const QString &attribute, const QString &fallback = {}) const
    {
        return has(attribute) ? m_xml.attributes().value(attribute).toString() : fallback;
    }

    // The element at hand as the template names it, e.g. <text name="Memo5">.
    QString element() const
    {
        // Without a name, only the element is given, e.g. <band>.
        const QString name = text(u"name"_s);
        return name.isEmpty() ? u"<%1>"_s.arg(m_xml.name()) : u"<%1 name=\"%2\">"_s.arg(m_xml.name(), name);
    }

    // A fallback, when the attribute is absent, is returned without a range check. Examples:
    // width="-3" is refused as not non-negative, width="9000" as outside 0 to 8000; "nan" passes
    // the sign test and is stopped by isfinite.
    double number(const QString &attribute, const Range &range, std::optional<double> fallback = std::nullopt) const
    {
        if (!has(attribute)) {
            if (fallback)
                return *fallback;
            throw TemplateFault{u"%1 缺少属性 %2"_s.arg(element(), attribute)};
        }
        bool ok = false;
        const double value = m_xml.attributes().value(attribute).toDouble(&ok);
        if (!ok || value < 0)
            throw TemplateFault{u"%1 的属性 %2 的值“%3”不是非负数"_s.arg(element(), attribute, text(attribute))};
        if (!std::isfinite(value) || value < range.min || value > range.max)
            throw TemplateFault{u"%1 的属性 %2 的值“%3”超出范围，应在 %4 到 %5 之间%6"_s.arg(
                element(), attribute, text(attribute), QString::number(range.min), QString::number(range.max),
                QString::fromUtf16(range.note))};
        return value;
    }

    // Absent gives the fallback; a value must match an option exactly, case included, so
    // font-weight="Bold" is refused with the list "bold, normal".
    template<typename T>
    T choice(const QString &attribute, T fallback, std::initializer_list<std::pair<const char16_t *, T>> options) const
    {
        if (!has(attribute))
            return fallback;
        const QString value = text(attribute);
        QStringList names;
        for (const auto &[name, option] : options) {
            if (value == QStringView(name))
                return option;
            names << QString::fromUtf16(name);
        }
        throw TemplateFault{u"属性 %1 的值“%2”无效，应为 %3"_s.arg(attribute, value, names.join(u", "_s))};
    }

    // Width and height are required; the margin defaults to 10 mm and is the same on all four
    // sides. Example: a page 20 mm wide with 10 mm margins has no printable width and is refused.
    void readPage(ReportTemplate &result)
    {
        result.pageSize = {number(u"width-mm"_s, kPageSideMm) * kUnitsPerMm, number(u"height-mm"_s, kPageSideMm) * kUnitsPerMm};
        const double margin = number(u"margin-mm"_s, kMarginMm, 10.0) * kUnitsPerMm;
        result.margins = {margin, margin, margin, margin};
        if (result.printableWidth() <= 0 || result.pageSize.height() <= 2 * margin)
            throw TemplateFault{u"页边距超出了纸张"_s};
        // Moves past </page> so the loop in parse reads the next sibling rather than a child.
        m_xml.skipCurrentElement();
    }

    // Each attribute falls back to the given font on its own. Only <default-font> is skipped here;
    // for <text> the caller still needs the element's content.
    FontSpec readFont(const FontSpec &fallback)
    {
        FontSpec font = fallback;
        font.family = text(u"font-family"_s, fallback.family);
        font.pixelSize = number(u"font-size"_s, kFontSize, fallback.pixelSize);
        font.bold = choice(u"font-weight"_s, fallback.bold, {{u"bold", true}, {u"normal", false}});
        if (m_xml.name() == u"default-font"_s)
            m_xml.skipCurrentElement();
        return font;
    }

    // All four of x, y, width and height are required.
    QRectF readBox() const
    {
        return {number(u"x"_s, kLength), number(u"y"_s, kLength), number(u"width"_s, kLength), number(u"height"_s, kLength)};
    }

    TemplateBand readBand(const FontSpec &defaultFont)
    {
        TemplateBand band;
        // A band without kind is a child band.
        band.kind = choice(u"kind"_s, TemplateBand::Kind::Child,
                           {{u"title", TemplateBand::Kind::Title},
                            {u"child", TemplateBand::Kind::Child},
                            {u"data", TemplateBand::Kind::Data},
                            {u"page-footer", TemplateBand::Kind::PageFooter}});
        band.name = text(u"name"_s);
        band.height = number(u"height"_s, kLength);
        band.bottomLineWidth = number(u"bottom-line"_s, kLength, 0.0);
        band.frameWidth = number(u"frame"_s, kLength, 0.0);
        if (has(u"fill"_s)) {
            band.fill = QColor::fromString(text(u"fill"_s));
            if (!band.fill.isValid())
                throw TemplateFault{u"属性 fill 的值“%1”不是颜色"_s.arg(text(u"fill"_s))};
            // fill-blend is read only with a fill; without one it stays 0.
            band.fillBlend = number(u"fill-blend"_s, kFraction, 0.0);
        }
        // Only data bands need a dataset, and it must be one the report data provides.
        if (band.kind == TemplateBand::Kind::Data) {
            band.dataset = text(u"dataset"_s);
            if (band.dataset.isEmpty())
                throw TemplateFault{u"数据栏 %1 缺少属性 dataset"_s.arg(band.name)};
            if (!ReportDatasets::isKnown(band.dataset))
                throw TemplateFault{u"数据栏 %1 所用的数据集“%2”不存在"_s.arg(band.name, band.dataset)};
        }
        // Reads objects until </band>, leaving the reader past the band.
        while (m_xml.readNextStartElement())
            band.objects << readObject(defaultFont);
        return band;
    }

    TemplateObject readObject(const FontSpec &defaultFont)
    {
        TemplateObject object;
        object.name = text(u"name"_s);
        // frame is read for every kind, lines included.
        object.frameWidth = number(u"frame"_s, kLength, 0.0);
        const auto element = m_xml.name();
        if (element == u"text"_s) {
            object.kind = TemplateObject::Kind::Text;
            object.box = readBox();
            object.font = readFont(defaultFont);
            const Qt::Alignment horizontal = choice(u"align"_s, Qt::Alignment(Qt::AlignLeft),
                                                    {{u"left", Qt::AlignLeft}, {u"center", Qt::AlignHCenter}, {u"right", Qt::AlignRight}});
            const Qt::Alignment vertical = choice(u"valign"_s, Qt::Alignment(Qt::AlignTop),
                                                  {{u"top", Qt::AlignTop}, {u"center", Qt::AlignVCenter}, {u"bottom", Qt::AlignBottom}});
            object.alignment = horizontal | vertical;
            object.fit = choice(u"fit"_s, TemplateObject::Fit::None,
                                {{u"none", TemplateObject::Fit::None},
                                 {u"widen", TemplateObject::Fit::Widen},
                                 {u"centre-on-band", TemplateObject::Fit::CentreOnBand}});
            // Consumes the element up to its end tag, so no skip follows; a child element inside
            // <text> stops it with a reader error.
            object.text = m_xml.readElementText();
            if (const QStringList unknown = unknownDatasetExpressions(object.text); !unknown.isEmpty())
                throw TemplateFault{u"文字 %1 所用的数据集不存在：%2"_s.arg(object.name, unknown.join(u"、"_s))};
            return object;
        }
        if (element == u"picture"_s) {
            object.kind = TemplateObject::Kind::Picture;
            object.box = readBox();
            object.dataset = text(u"dataset"_s);
            object.field = text(u"field"_s);
            object.pictureName = text(u"picture"_s);
            // Exactly one source is allowed: picture alone passes; neither, both, or a dataset
            // without a field is refused, since then both sides are true or both false.
            if (object.pictureName.isEmpty() == (object.dataset.isEmpty() || object.field.isEmpty()))
                throw TemplateFault{u"图片 %1 须有 picture 属性，或者 dataset 与 field 属性"_s.arg(object.name)};
            // Only the histograms are named pictures; a stored picture comes from the case record or the settings row.
            if (!object.pictureName.isEmpty() && !ReportPictures::isKnown(object.pictureName))
                throw TemplateFault{u"图片 %1 所用的图片“%2”不存在，应为 p1、p2 或 p3"_s.arg(object.name, object.pictureName)};
            // Stored pictures come only from the settings row or the case record.
            if (!object.dataset.isEmpty() && object.dataset != QStringView(ReportDatasets::settings)
                && object.dataset != QStringView(ReportDatasets::caseRecord))
                throw TemplateFault{u"图片 %1 所用的数据集“%2”不存在"_s.arg(object.name, object.dataset)};
            object.scaling = choice(u"scaling"_s, TemplateObject::Scaling::KeepAspect,
                                    {{u"keep-aspect", TemplateObject::Scaling::KeepAspect},
                                     {u"stretch", TemplateObject::Scaling::Stretch}});
            // Skips past </picture>, children included, so the band's loop reads the next object.
            m_xml.skipCurrentElement();
            return object;
        }
        if (element == u"line"_s) {
            object.kind = TemplateObject::Kind::Line;
            object.from = {number(u"x1"_s, kLength), number(u"y1"_s, kLength)};
            object.to = {number(u"x2"_s, kLength), number(u"y2"_s, kLength)};
            // The pen width defaults to 1 unit.
            object.lineWidth = number(u"width"_s, kLength, 1.0);
            m_xml.skipCurrentElement();
            return object;
        }
        throw unknownElement();
    }

    QXmlStreamReader m_xml;
};

// Paths are shown with the platform's separators.
Error faultAt(const QString &fileName, qint64 line, qint64 column, const QString &what)
{
    return Error(u"报表模板 %1 第 %2 行第 %3 列有错误：%4"_s.arg(QDir::toNativeSeparators(fileName)).arg(line).arg(column).arg(what));
}

Error tooLarge(const QString &fileName, qint64 size)
{
    return Error(u"报表模板 %1 有 %2 字节，超过了 1 MB 的上限"_s.arg(QDir::toNativeSeparators(fileName)).arg(size));
}

// Entities could pull in other files or swell a small file into gigabytes; a template needs none.
void refuseEntities(const QByteArray &xml, const QString &fileName)
{
    QXmlStreamReader scan(xml);
    while (!scan.atEnd() && !scan.hasError()) {
        scan.readNext();
        if (scan.isDTD() && !scan.entityDeclarations().isEmpty())
            throw faultAt(fileName, scan.lineNumber(), scan.columnNumber(),
                          u"模板中不允许声明实体（<!ENTITY %1>）"_s.arg(scan.entityDeclarations().constFirst().name()));
        if (scan.isEntityReference())
            throw faultAt(fileName, scan.lineNumber(), scan.columnNumber(), u"模板中不允许实体 &%1;"_s.arg(scan.name()));
    }
}

} // namespace

// The size check comes first so an oversized document is never scanned.
ReportTemplate readTemplate(const QByteArray &xml, const QString &fileName)
{
    if (xml.size() > kLargestTemplateBytes)
        throw tooLarge(fileName, xml.size());
    refuseEntities(xml, fileName);
    TemplateParser parser(xml);
    ReportTemplate result;
    try {
        result = parser.parse();
    } catch (const TemplateFault &fault) {
        const QXmlStreamReader &reader = parser.reader();
        // A malformed document makes readNextStartElement return false, which can surface as a
        // misleading content fault such as no content; the reader's own error is reported in its
        // place.
        if (reader.hasError())
            throw faultAt(fileName, reader.lineNumber(), reader.columnNumber(), reader.errorString());
        throw faultAt(fileName, reader.lineNumber(), reader.columnNumber(), fault.text);
    }
    const QXmlStreamReader &reader = parser.reader();
    // parse can also end normally when the reader stops on an error mid-document, e.g. a truncated
    // file, so the error is checked here too.
    if (reader.hasError())
        throw faultAt(fileName, reader.lineNumber(), reader.columnNumber(), reader.errorString());
    return result;
}

ReportTemplate readTemplateFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(u"无法读取报表模板 %1：%2"_s.arg(QDir::toNativeSeparators(path), fileErrorText(file)));
    // The size is checked before reading; at most one byte beyond the limit is read, so a file
    // that grows after the check still fails readTemplate's size test.
    if (file.size() > kLargestTemplateBytes)
        throw tooLarge(path, file.size());
    return readTemplate(file.read(kLargestTemplateBytes + 1), path);
}

QByteArray builtInTemplateXml()
{
    // Registration runs on every call, before the resource is opened.
    registerReportResources();
    QFile file(u":/cbcdesk/report.xml"_s);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(u"内置报表模板缺失"_s);
    return file.readAll();
}

ReportTemplate builtInTemplate()
{
    // "(内置)" stands in the file name's place in every message about the built-in template.
    return readTemplate(builtInTemplateXml(), u"(内置)"_s);
}

} // namespace cbc
