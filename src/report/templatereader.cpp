#include "report/templatereader.h"

#include "common/error.h"

#include <QDir>
#include <QFile>
#include <QXmlStreamReader>

using namespace Qt::StringLiterals;

// The built-in template lives in a resource of this static library, which needs registering by hand.
static void registerReportResources()
{
    Q_INIT_RESOURCE(report);
}

namespace cbc {

namespace {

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

    ReportTemplate parse()
    {
        ReportTemplate result;
        if (!m_xml.readNextStartElement())
            throw TemplateFault{u"没有内容"_s};
        if (m_xml.name() != u"report"_s)
            throw TemplateFault{u"根元素应为 <report>，而不是 <%1>"_s.arg(m_xml.name())};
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

    const QXmlStreamReader &reader() const { return m_xml; }

private:
    TemplateFault unknownElement() const { return {u"未知的元素 <%1>"_s.arg(m_xml.name())}; }

    bool has(const QString &attribute) const { return m_xml.attributes().hasAttribute(attribute); }
    QString text(const QString &attribute, const QString &fallback = {}) const
    {
        return has(attribute) ? m_xml.attributes().value(attribute).toString() : fallback;
    }

    double number(const QString &attribute, std::optional<double> fallback = std::nullopt) const
    {
        if (!has(attribute)) {
            if (fallback)
                return *fallback;
            throw TemplateFault{u"<%1> 缺少属性 %2"_s.arg(m_xml.name(), attribute)};
        }
        bool ok = false;
        const double value = m_xml.attributes().value(attribute).toDouble(&ok);
        if (!ok || value < 0)
            throw TemplateFault{u"属性 %1 的值“%2”不是非负数"_s.arg(attribute, text(attribute))};
        return value;
    }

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

    void readPage(ReportTemplate &result)
    {
        result.pageSize = {number(u"width-mm"_s) * kUnitsPerMm, number(u"height-mm"_s) * kUnitsPerMm};
        const double margin = number(u"margin-mm"_s, 10.0) * kUnitsPerMm;
        result.margins = {margin, margin, margin, margin};
        if (result.printableWidth() <= 0 || result.pageSize.height() <= 2 * margin)
            throw TemplateFault{u"页边距超出了纸张"_s};
        m_xml.skipCurrentElement();
    }

    FontSpec readFont(const FontSpec &fallback)
    {
        FontSpec font = fallback;
        font.family = text(u"font-family"_s, fallback.family);
        font.pixelSize = number(u"font-size"_s, fallback.pixelSize);
        font.bold = choice(u"font-weight"_s, fallback.bold, {{u"bold", true}, {u"normal", false}});
        if (m_xml.name() == u"default-font"_s)
            m_xml.skipCurrentElement();
        return font;
    }

    QRectF readBox() const
    {
        return {number(u"x"_s), number(u"y"_s), number(u"width"_s), number(u"height"_s)};
    }

    TemplateBand readBand(const FontSpec &defaultFont)
    {
        TemplateBand band;
        band.kind = choice(u"kind"_s, TemplateBand::Kind::Child,
                           {{u"title", TemplateBand::Kind::Title},
                            {u"child", TemplateBand::Kind::Child},
                            {u"data", TemplateBand::Kind::Data},
                            {u"page-footer", TemplateBand::Kind::PageFooter}});
        band.name = text(u"name"_s);
        band.height = number(u"height"_s);
        band.bottomLineWidth = number(u"bottom-line"_s, 0.0);
        band.frameWidth = number(u"frame"_s, 0.0);
        if (has(u"fill"_s)) {
            band.fill = QColor::fromString(text(u"fill"_s));
            if (!band.fill.isValid())
                throw TemplateFault{u"属性 fill 的值“%1”不是颜色"_s.arg(text(u"fill"_s))};
            band.fillBlend = number(u"fill-blend"_s, 0.0);
        }
        if (band.kind == TemplateBand::Kind::Data) {
            band.dataset = text(u"dataset"_s);
            if (band.dataset.isEmpty())
                throw TemplateFault{u"数据栏 %1 缺少属性 dataset"_s.arg(band.name)};
        }
        while (m_xml.readNextStartElement())
            band.objects << readObject(defaultFont);
        return band;
    }

    TemplateObject readObject(const FontSpec &defaultFont)
    {
        TemplateObject object;
        object.name = text(u"name"_s);
        object.frameWidth = number(u"frame"_s, 0.0);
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
            object.text = m_xml.readElementText();
            return object;
        }
        if (element == u"picture"_s) {
            object.kind = TemplateObject::Kind::Picture;
            object.box = readBox();
            object.dataset = text(u"dataset"_s);
            object.field = text(u"field"_s);
            object.pictureName = text(u"picture"_s);
            if (object.pictureName.isEmpty() == (object.dataset.isEmpty() || object.field.isEmpty()))
                throw TemplateFault{u"图片 %1 须有 picture 属性，或者 dataset 与 field 属性"_s.arg(object.name)};
            object.scaling = choice(u"scaling"_s, TemplateObject::Scaling::KeepAspect,
                                    {{u"keep-aspect", TemplateObject::Scaling::KeepAspect},
                                     {u"stretch", TemplateObject::Scaling::Stretch}});
            m_xml.skipCurrentElement();
            return object;
        }
        if (element == u"line"_s) {
            object.kind = TemplateObject::Kind::Line;
            object.from = {number(u"x1"_s), number(u"y1"_s)};
            object.to = {number(u"x2"_s), number(u"y2"_s)};
            object.lineWidth = number(u"width"_s, 1.0);
            m_xml.skipCurrentElement();
            return object;
        }
        throw unknownElement();
    }

    QXmlStreamReader m_xml;
};

Error faultAt(const QString &fileName, qint64 line, qint64 column, const QString &what)
{
    return Error(u"报表模板 %1 第 %2 行第 %3 列有错误：%4"_s.arg(QDir::toNativeSeparators(fileName)).arg(line).arg(column).arg(what));
}

} // namespace

ReportTemplate readTemplate(const QByteArray &xml, const QString &fileName)
{
    TemplateParser parser(xml);
    ReportTemplate result;
    try {
        result = parser.parse();
    } catch (const TemplateFault &fault) {
        const QXmlStreamReader &reader = parser.reader();
        if (reader.hasError())
            throw faultAt(fileName, reader.lineNumber(), reader.columnNumber(), reader.errorString());
        throw faultAt(fileName, reader.lineNumber(), reader.columnNumber(), fault.text);
    }
    const QXmlStreamReader &reader = parser.reader();
    if (reader.hasError())
        throw faultAt(fileName, reader.lineNumber(), reader.columnNumber(), reader.errorString());
    return result;
}

ReportTemplate readTemplateFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(u"无法读取报表模板 %1：%2"_s.arg(QDir::toNativeSeparators(path), file.errorString()));
    return readTemplate(file.readAll(), path);
}

QByteArray builtInTemplateXml()
{
    registerReportResources();
    QFile file(u":/cbcdesk/report.xml"_s);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(u"内置报表模板缺失"_s);
    return file.readAll();
}

ReportTemplate builtInTemplate()
{
    return readTemplate(builtInTemplateXml(), u"(内置)"_s);
}

} // namespace cbc
