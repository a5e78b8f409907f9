/*
 * Exercises the report engine in-process with no database: templates are read from byte strings,
 * and layouts are computed against a 1×1 image set to 96 dpi so that page coordinates have fixed
 * values. Most tests lay out sampleReportData through layoutReport or ReportSource and then search
 * the resulting page primitives by object name and kind. The checks cover exact positions, text
 * shrinking and overlap, multi-page flow, and the prepared-report file format. Other tests cover
 * RTF output, Chinese error texts and whether a write to a full device is reported as done.
 */
#include "common/fileerrors.h"
#include "common/error.h"
#include "report/fieldexpressions.h"
#include "report/preparedreport.h"
#include "report/reportexport.h"
#include "report/reportfonts.h"
#include "report/reportsource.h"
#include "report/reportlayout.h"
#include "report/rtfwriter.h"
#include "report/templatereader.h"
#include "badtemplates.h"
#include "failingwrites.h"
#include "sampledata.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QRegularExpression>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <cstring>

using namespace Qt::StringLiterals;

// The engine on its own: the template reader, the field expressions, the layout of the built-in
// template, the prepared report's file and the RTF writer.
class TestReportEngine : public QObject
{
    Q_OBJECT

    static cbc::ReportData sampleData(int resultItems) { return sampleReportData(resultItems); }

    // A 1×1 device at 96 dpi: 96 / 0.0254 ≈ 3779.5 dots per metre, rounded to 3780. Layout
    // measures fonts and units against it, so positions do not depend on the test machine's
    // screen.
    static QImage screen()
    {
        QImage device(1, 1, QImage::Format_RGB32);
        device.setDotsPerMeterX(qRound(96 / 0.0254));
        device.setDotsPerMeterY(qRound(96 / 0.0254));
        return device;
    }

    // Returns the first primitive matching both name and kind, or null. The pointer points into
    // the page and is valid only while that page lives.
    static const cbc::PagePrimitive *find(const cbc::ReportPage &page, const QString &name,
                                          cbc::PagePrimitive::Kind kind)
    {
        for (const cbc::PagePrimitive &p : page.primitives) {
            if (p.objectName == name && p.kind == kind)
                return &p;
        }
        return nullptr;
    }

    // Collects every primitive with the name, of any kind, in page order; repeated rows such as
    // Memo17 yield one entry per row.
    static QList<const cbc::PagePrimitive *> all(const cbc::ReportPage &page, const QString &name)
    {
        QList<const cbc::PagePrimitive *> found;
        for (const cbc::PagePrimitive &p : page.primitives) {
            if (p.objectName == name)
                found << &p;
        }
        return found;
    }

private slots:
    void templateFaultsNameFileLineAndColumn_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("what");
        QTest::newRow("not xml") << QByteArray("<report>\n<band kind=\"title\" height=\"1\">\n</report>") << 3 << u""_s;
        QTest::newRow("other root") << QByteArray("<layout/>") << 1 << u"<report>"_s;
        QTest::newRow("unknown element") << QByteArray("<report>\n\n  <banner/>\n</report>") << 3 << u"<banner>"_s;
        QTest::newRow("bad number")
            << QByteArray("<report>\n<band kind=\"title\" height=\"1\">\n<text x=\"1,5\" y=\"0\" width=\"1\" height=\"1\">a</text>"
                          "</band></report>")
            << 3 << u"1,5"_s;
        QTest::newRow("missing size")
            << QByteArray("<report><band kind=\"title\" height=\"1\">\n<picture x=\"0\" y=\"0\" picture=\"p1\"/></band></report>")
            << 2 << u"width"_s;
        QTest::newRow("unknown band kind") << QByteArray("<report>\n<band kind=\"header\" height=\"1\"/></report>") << 2
                                           << u"header"_s;
        QTest::newRow("no bands") << QByteArray("<report>\n<page width-mm=\"210\" height-mm=\"297\"/>\n</report>") << 3
                                  << u"没有任何栏"_s;
    }

    void templateFaultsNameFileLineAndColumn()
    {
        QFETCH(QByteArray, xml);
        QFETCH(int, line);
        QFETCH(QString, what);
        try {
            // The path is used only to name the file in the message; the bytes are parsed as
            // given.
            cbc::readTemplate(xml, u"/data/shuju/report.xml"_s);
            QFAIL("no error");
        } catch (const cbc::Error &e) {
            // The message must start with the native-separator path and the line, followed by 第
            // for the column.
            QVERIFY2(e.text().startsWith(u"报表模板 %1 第 %2 行第"_s.arg(QDir::toNativeSeparators(u"/data/shuju/report.xml"_s)).arg(line)),
                     qPrintable(e.text()));
            QVERIFY2(e.text().contains(what), qPrintable(e.text()));
        }
    }

    // Numbers that cannot lay out a page are refused at their place in the file, naming the object.
    void templateNumbersThatCannotLayOutAPage_data() { badtemplates::addRows(); }
    void templateNumbersThatCannotLayOutAPage()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QString, object);
        try {
            cbc::readTemplate(xml, u"report.xml"_s);
            QFAIL("no error");
        } catch (const cbc::Error &e) {
            QVERIFY2(e.text().contains(object), qPrintable(e.text()));
        }
    }

    // The limits themselves still lay out: 1 and 200 points, 8000 units, a page 2000 mm long.
    void templateNumbersAtTheirLimits_data()
    {
        QTest::addColumn<QByteArray>("from");
        QTest::addColumn<QByteArray>("to");
        QTest::newRow("as it is") << QByteArray() << QByteArray();
        // Layout units are 1/96 inch, so 1.34 units × 72/96 ≈ 1.005 pt and 266.66 × 72/96 ≈
        // 199.995 pt, both just inside 1 and 200 points.
        QTest::newRow("1 point") << QByteArray("font-size=\"13\"") << QByteArray("font-size=\"1.34\"");
        QTest::newRow("200 points") << QByteArray("font-size=\"13\"") << QByteArray("font-size=\"266.66\"");
        QTest::newRow("8000 wide") << QByteArray("width=\"200\"") << QByteArray("width=\"8000\"");
        QTest::newRow("no margin") << QByteArray("margin-mm=\"10\"") << QByteArray("margin-mm=\"0\"");
        QTest::newRow("2000 mm long") << QByteArray("height-mm=\"297\"") << QByteArray("height-mm=\"2000\"");
    }
    void templateNumbersAtTheirLimits()
    {
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, to);
        QByteArray xml = badtemplates::goodTemplate();
        // replace() changes every occurrence of `from`. The "as it is" row leaves the good
        // template unchanged.
        if (!from.isEmpty())
            xml.replace(from, to);
        const cbc::PreparedReport report = cbc::layoutReport(cbc::readTemplate(xml, u"report.xml"_s), sampleData(2), screen());
        QCOMPARE(report.pages.size(), 1);
        QVERIFY(find(report.pages.first(), u"Memo1"_s, cbc::PagePrimitive::Kind::Text));
    }

    void fieldExpressions_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expanded");
        QTest::newRow("plain") << u"姓名 :"_s << u"姓名 :"_s;
        // setname reads the settings, frxDBDataset1 reads the case record, and shuju reads the
        // first result item (row 0, hence P0).
        QTest::newRow("settings") << u"[setname.\"hospital\"]"_s << u"测试人民医院"_s;
        QTest::newRow("case record in text") << u"<[frxDBDataset1.\"name\"]>"_s << u"<白血明>"_s;
        QTest::newRow("first result item") << u"[shuju.\"name\"]"_s << u"P0"_s;
        // The short date format of the default locale, so the expectation follows the locale of
        // the machine running the test.
        QTest::newRow("date") << u"[DATE]"_s << QLocale().toString(QDate(2026, 12, 13), QLocale::ShortFormat);
        QTest::newRow("two") << u"[frxDBDataset1.\"sex\"]/[frxDBDataset1.\"age\"]"_s << u"男/45"_s;
        // Brackets without the dataset."field" form are not expressions and stay as written.
        QTest::newRow("brackets without a field") << u"[a] [b.c]"_s << u"[a] [b.c]"_s;
    }

    void fieldExpressions()
    {
        QFETCH(QString, text);
        QFETCH(QString, expanded);
        QCOMPARE(cbc::expandFields(text, sampleData(2)), expanded);
    }

    void unknownFieldsAreErrors_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("dataset") << u"[frxDBDataset9.\"name\"]"_s;
        // A misspelt field of a known dataset is an error, like an unknown dataset.
        QTest::newRow("field") << u"[setname.\"hospitl\"]"_s;
    }

    void unknownFieldsAreErrors()
    {
        QFETCH(QString, text);
        QVERIFY_THROWS_EXCEPTION(cbc::Error, cbc::expandFields(text, sampleData(1)));
    }

    void anEmptyResultItemListPrintsNothing()
    {
        // With no result rows, a shuju field expands to an empty string rather than failing.
        QCOMPARE(cbc::expandFields(u"[shuju.\"jiegou\"]"_s, sampleData(0)), QString());
    }

    // Positions of a few objects on the page: the page's margin of 10 mm plus the heights of the bands
    // above plus the object's place in its band.
    void theBuiltInLayout()
    {
        const cbc::ReportTemplate layout = cbc::builtInTemplate();
        const QImage device = screen();
        const cbc::PreparedReport report = cbc::layoutReport(layout, sampleData(20), device);
        QCOMPARE(report.pages.size(), 1); // twenty result rows fit on the page
        // A4 at 96 dpi: 210 mm ≈ 793.7 units → 794, and 297 mm ≈ 1122.5 units → 1123.
        QCOMPARE(qRound(report.pageSize.width()), 794);
        QCOMPARE(qRound(report.pageSize.height()), 1123);
        const cbc::ReportPage &page = report.pages.first();
        const double margin = 10 * cbc::kUnitsPerMm;

        const auto *p1 = find(page, u"p1"_s, cbc::PagePrimitive::Kind::Picture);
        QVERIFY(p1);
        // The picture's y is the margin, plus the 138.50 and 105.36 heights of the two bands
        // above, plus 25.04 inside its own band.
        QCOMPARE(p1->rect, QRectF(margin + 51.33, margin + 138.50 + 105.36 + 25.04, 196.54, 136.27));
        const auto *p3Frame = find(page, u"p3"_s, cbc::PagePrimitive::Kind::Rectangle);
        QVERIFY(p3Frame);
        QCOMPARE(p3Frame->penWidth, 0.5);

        const auto *hospital = find(page, u"Memo47"_s, cbc::PagePrimitive::Kind::Text);
        QVERIFY(hospital);
        QCOMPARE(hospital->text, u"测试人民医院"_s);
        // The hospital text is centred on the printable width, within 0.01 unit.
        QVERIFY(qAbs(hospital->rect.center().x() - (margin + layout.printableWidth() / 2)) < 0.01);
        QVERIFY(hospital->rect.width() < 355.28); // fitted to its six characters

        const auto rows = all(page, u"Memo17"_s);
        QCOMPARE(rows.size(), 20);
        const double firstRowTop = margin + 138.50 + 105.36 + 165.34 + 28.90;
        QCOMPARE(rows.first()->rect.topLeft(), QPointF(margin + 329.33, firstRowTop + 3.25));
        // Rows stand 25.34 apart, so row 19 lies 19 × 25.34 = 481.46 below the first.
        QCOMPARE(rows.last()->rect.top(), firstRowTop + 19 * 25.34 + 3.25);
        QCOMPARE(rows.at(3)->text, u"3.5"_s);

        const auto *footerLine = find(page, u"Line7"_s, cbc::PagePrimitive::Kind::Line);
        QVERIFY(footerLine);
        // The footer is anchored to the page bottom: about 1123 − 37.8 − 83.27 ≈ 1001.9 at this
        // device.
        const double footerTop = report.pageSize.height() - margin - 83.27;
        QCOMPARE(footerLine->line, QLineF(margin, footerTop + 41.68, margin + 718.11, footerTop + 41.68));
        // The last of twenty rows must end above the footer, which is what keeps this layout on
        // one page.
        QVERIFY(rows.last()->rect.bottom() < footerTop);

        const auto *shade = find(page, u"Child3"_s, cbc::PagePrimitive::Kind::ShadedRectangle);
        QVERIFY(shade);
        QCOMPARE(shade->color, QColor(102, 179, 179));
        QCOMPARE(shade->blend, 0.5);

        // No logo set: no picture, and nothing else in its place.
        QVERIFY(!find(page, u"Picture1"_s, cbc::PagePrimitive::Kind::Picture));
    }

    void theLogoKeepsItsAspectRatio()
    {
        cbc::ReportData data = sampleData(1);
        QImage logo(200, 50, QImage::Format_RGB32);
        logo.fill(Qt::red);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        logo.save(&buffer, "PNG");
        data.settings[u"icon"_s] = png;
        const cbc::PreparedReport report = cbc::layoutReport(cbc::builtInTemplate(), data, screen());
        const auto *picture = find(report.pages.first(), u"Picture1"_s, cbc::PagePrimitive::Kind::Picture);
        QVERIFY(picture);
        // A 200×50 logo has a 4:1 ratio, so a 110.49-wide box is 27.6225 high rather than
        // stretched.
        QCOMPARE(picture->rect.width(), 110.49);
        QCOMPARE(picture->rect.height(), 110.49 / 4);
    }

    // A value wider than its box widens it up to the next object of its row (科室 beside the name).
    void valuesWidenTheirBoxes()
    {
        cbc::ReportData data = sampleData(1);
        data.caseRecord[u"name"_s] = u"一个很长的名字"_s;
        const cbc::PreparedReport report = cbc::layoutReport(cbc::builtInTemplate(), data, screen());
        const auto *name = find(report.pages.first(), u"frxDBDataset1name"_s, cbc::PagePrimitive::Kind::Text);
        QVERIFY(name);
        // Seven characters at 16 pixels need 112 units. A width above that, with the font still at
        // 16, shows that the box widened instead of the text shrinking.
        QVERIFY2(name->rect.width() > 7 * 16, qPrintable(QString::number(name->rect.width())));
        QCOMPARE(name->font.pixelSize, 16.0);
        // The left edge stays where the template put it; only the right edge moves, up to 科室.
        QCOMPARE(name->rect.left(), 10 * cbc::kUnitsPerMm + 44.25);
        const auto *department = find(report.pages.first(), u"Memo71"_s, cbc::PagePrimitive::Kind::Text);
        QVERIFY(department);
        QVERIFY(name->rect.right() <= department->rect.left());
    }

    // Where a text's characters stand on the page: its width in its own font, placed by its alignment,
    // one line high.
    static QRectF drawnExtent(const cbc::PagePrimitive &p, const QImage &device)
    {
        // Pictures fill their rect; only texts are narrowed to their measured characters.
        if (p.kind == cbc::PagePrimitive::Kind::Picture)
            return p.rect;
        const double width = cbc::textWidth(p.text, p.font, device);
        // The line height is converted from device pixels to layout units by the device's unit
        // scale.
        const double height = QFontMetricsF(cbc::reportFont(p.font), &device).height() / cbc::unitScale(device);
        // Left-aligned text starts one kTextGapX inside the box. Centred text sits half its width
        // either side of the box centre, and right-aligned text ends one gap before the right
        // edge.
        double left = p.rect.left() + cbc::kTextGapX;
        if (p.alignment & Qt::AlignHCenter)
            left = p.rect.center().x() - width / 2;
        else if (p.alignment & Qt::AlignRight)
            left = p.rect.right() - cbc::kTextGapX - width;
        return {left, p.rect.top() + cbc::kTextGapY, width, height};
    }

    // Texts longer than their room (a long name, 样本类型, 病历号, the hospital beside the logo, a
    // result) shrink and stay whole: no text overprints another text or a picture, none runs past
    // the printable width.
    void longTextsStayInTheirRoom_data()
    {
        QTest::addColumn<QString>("dataset");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("object");
        QTest::newRow("name") << u"frxDBDataset1"_s << u"name"_s << u"frxDBDataset1name"_s;
        QTest::newRow("sample type") << u"frxDBDataset1"_s << u"yongyao"_s << u"Memo50"_s;
        QTest::newRow("case number") << u"frxDBDataset1"_s << u"blh"_s << u"Memo48"_s;
        QTest::newRow("department") << u"frxDBDataset1"_s << u"keshi"_s << u"Memo61"_s;
        QTest::newRow("hospital beside the logo") << u"setname"_s << u"hospital"_s << u"Memo47"_s;
        QTest::newRow("result") << u"shuju"_s << u"jiegou"_s << u"Memo17"_s;
        QTest::newRow("reference range") << u"shuju"_s << u"fanwei"_s << u"Memo19"_s;
    }
    void longTextsStayInTheirRoom()
    {
        QFETCH(QString, dataset);
        QFETCH(QString, field);
        QFETCH(QString, object);
        cbc::ReportData data = sampleData(20);
        QImage logo(200, 150, QImage::Format_RGB32);
        logo.fill(Qt::red);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        logo.save(&buffer, "PNG");
        data.settings[u"icon"_s] = png;
        // "很长很长的文字ABC123" has 13 characters, so the repeated text has 65, mixing wide and narrow
        // glyphs.
        const QString longText = u"很长很长的文字ABC123"_s.repeated(5);
        // A result field is lengthened in every one of the 20 rows; other fields go into the
        // settings or the case record.
        if (dataset == u"shuju"_s) {
            for (cbc::ReportRow &item : data.resultItems)
                item[field] = longText;
        } else {
            (dataset == u"setname"_s ? data.settings : data.caseRecord)[field] = longText;
        }
        const QImage device = screen();
        const cbc::ReportTemplate layout = cbc::builtInTemplate();
        const cbc::PreparedReport report = cbc::layoutReport(layout, data, device);
        QCOMPARE(report.pages.size(), 1);
        const cbc::ReportPage &page = report.pages.first();
        const auto *shown = find(page, object, cbc::PagePrimitive::Kind::Text);
        QVERIFY(shown);
        QCOMPARE(shown->text, longText); // whole, not cut
        // A 200×150 logo is set, so the hospital text has to fit beside a real picture.
        QVERIFY(find(page, u"Picture1"_s, cbc::PagePrimitive::Kind::Picture));

        // Only the long text shrinks much: a label that touched its value gives up a little, no more.
        QHash<QString, double> templateSizes;
        // Template font sizes are collected by object name, to compare with what each object
        // printed at.
        for (const cbc::TemplateBand &band : layout.bands) {
            for (const cbc::TemplateObject &o : band.objects)
                templateSizes.insert(o.name, o.font.pixelSize);
        }
        for (const cbc::PagePrimitive &p : page.primitives) {
            if (p.kind == cbc::PagePrimitive::Kind::Text && p.objectName != object)
                QVERIFY2(p.font.pixelSize >= 0.75 * templateSizes.value(p.objectName),
                         qPrintable(u"%1 shrank to %2"_s.arg(p.objectName).arg(p.font.pixelSize)));
        }
        // The lengthened object itself must have shrunk below its template size.
        QVERIFY(shown->font.pixelSize < templateSizes.value(object));

        QList<std::pair<const cbc::PagePrimitive *, QRectF>> drawn;
        for (const cbc::PagePrimitive &p : page.primitives) {
            // Only visible things are compared: non-empty texts and pictures, not frames, lines or
            // shading.
            if ((p.kind == cbc::PagePrimitive::Kind::Text && !p.text.isEmpty()) || p.kind == cbc::PagePrimitive::Kind::Picture)
                drawn.append({&p, drawnExtent(p, device)});
        }
        const double margin = 10 * cbc::kUnitsPerMm;
        for (const auto &[p, extent] : drawn) {
            // Each drawn extent must lie between the left margin and the margin plus
            // printableWidth, with 0.01 tolerance.
            QVERIFY2(extent.left() >= margin - 0.01 && extent.right() <= margin + layout.printableWidth() + 0.01,
                     qPrintable(p->objectName));
            for (const auto &[other, otherExtent] : drawn) {
                // The other extent is shrunk by 0.01 on each side, so boxes that merely touch do
                // not count as overprinting. Each pair is checked in both orders.
                if (other != p && extent.intersects(otherExtent.adjusted(0.01, 0.01, -0.01, -0.01)))
                    QFAIL(qPrintable(u"%1 overprints %2"_s.arg(p->objectName, other->objectName)));
            }
        }
    }

    // A template that cannot print one honest page of a record is refused, naming what is wrong.
    void templatesThatCannotPrintARecordAreRefused_data() { badtemplates::addRefusalRows(); }
    void templatesThatCannotPrintARecordAreRefused()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QString, named);
        try {
            // Any of reading, construction or prepare may throw; only a cbc::Error naming the
            // fault passes.
            const cbc::ReportSource source(cbc::readTemplate(xml, u"report.xml"_s), sampleData(20),
                                           cbc::ReportSource::Pages::One);
            source.prepare(screen());
            QFAIL("no error");
        } catch (const cbc::Error &e) {
            QVERIFY2(e.text().contains(named), qPrintable(e.text()));
        }
    }

    // The reasons of the common file errors reach the operator in Chinese.
    void fileErrorsReadInChinese_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("reason");
        // EISDIR is the system's reason when the export target is a folder.
        QTest::newRow("export onto a folder") << u"export"_s << cbc::systemErrorText(EISDIR);
        // No particular reason is expected for a folder given as template; only the
        // no-Latin-letters check applies.
        QTest::newRow("template that is a folder") << u"template"_s << u""_s;
        QTest::newRow("report file missing") << u"load"_s << cbc::systemErrorText(ENOENT);
    }
    void fileErrorsReadInChinese()
    {
        QFETCH(QString, action);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString folder = dir.filePath(u"folder"_s);
        QVERIFY(QDir().mkpath(folder));
        try {
            if (action == u"export"_s)
                cbc::exportPdf(cbc::ReportSource(cbc::builtInTemplate(), sampleData(1)), folder);
            else if (action == u"template"_s)
                cbc::readTemplateFile(folder);
            else
                cbc::PreparedReport::loadFile(dir.filePath(u"missing.cbcreport"_s));
            QFAIL("no error");
        } catch (const cbc::Error &e) {
            // The reason is taken as the text after the last full-width colon. Without such a
            // colon, the whole message is checked.
            const QString shownReason = e.text().section(u"："_s, -1);
            QVERIFY2(!shownReason.contains(QRegularExpression(u"[A-Za-z]"_s)), qPrintable(e.text()));
            QVERIFY2(e.text().contains(reason), qPrintable(e.text()));
        }
    }

    // Rows that do not fit above the footer go on to a new page, which has its footer too.
    void moreRowsThanAPageHolds()
    {
        // Forty rows overflow one page, so the layout makes a second page.
        const cbc::PreparedReport report = cbc::layoutReport(cbc::builtInTemplate(), sampleData(40), screen());
        QCOMPARE(report.pages.size(), 2);
        for (const cbc::ReportPage &page : report.pages)
            QCOMPARE(all(page, u"Memo38"_s).size(), 1);
        QCOMPARE(all(report.pages.at(0), u"Memo17"_s).size() + all(report.pages.at(1), u"Memo17"_s).size(), 40);
        QCOMPARE(all(report.pages.at(1), u"Memo47"_s).size(), 0); // the title once, at the top of the report
        // The second page has no title or header bands, so its first row starts at the top margin
        // plus the 3.25 offset within the row.
        QCOMPARE(all(report.pages.at(1), u"Memo17"_s).first()->rect.top(), 10 * cbc::kUnitsPerMm + 3.25);
    }

    void aPreparedReportSurvivesItsFile()
    {
        const cbc::PreparedReport report = cbc::layoutReport(cbc::builtInTemplate(), sampleData(20), screen());
        QBuffer file;
        file.open(QIODevice::ReadWrite);
        report.save(file);
        // The buffer is rewound so load reads from the first byte that save wrote.
        file.seek(0);
        const cbc::PreparedReport loaded = cbc::PreparedReport::load(file);
        QCOMPARE(loaded.pages.size(), 1);
        QCOMPARE(loaded.pageSize, report.pageSize);
        QCOMPARE(loaded.pages.first().primitives.size(), report.pages.first().primitives.size());
        QVERIFY(loaded == report);
        QVERIFY(loaded.pageText(0).contains(u"测试人民医院"_s));

        QBuffer garbage;
        // Data that does not start as a prepared report is refused.
        garbage.setData("%PDF-1.6 not a report");
        garbage.open(QIODevice::ReadOnly);
        QVERIFY_THROWS_EXCEPTION(cbc::Error, cbc::PreparedReport::load(garbage));
        QBuffer cut;
        // Half of a valid file is also refused, rather than loaded as a shorter report.
        cut.setData(file.data().left(file.data().size() / 2));
        cut.open(QIODevice::ReadOnly);
        QVERIFY_THROWS_EXCEPTION(cbc::Error, cbc::PreparedReport::load(cut));
    }

    void rtfIsPlainAsciiWithPagePlacedFrames()
    {
        const cbc::PreparedReport report = cbc::layoutReport(cbc::builtInTemplate(), sampleData(2), screen());
        const QByteArray rtf = cbc::rtfDocument(report);
        for (const char c : rtf)
            QVERIFY(uchar(c) < 0x80);
        QVERIFY(rtf.startsWith("{\\rtf1"));
        // A4 in twips: 210 mm × 1440 / 25.4 ≈ 11905.5 → 11906, and 297 mm → 16838.
        QVERIFY(rtf.contains("\\paperw11906\\paperh16838"));
        // Three embedded PNGs: the three chart pictures, since the sample data sets no logo.
        QCOMPARE(rtf.count("\\pngblip"), 3);
        // 测 is U+6D4B: 27979; 血 U+8840 is written as a negative 16-bit number.
        QVERIFY(rtf.contains("\\u27979?"));
        QVERIFY(rtf.contains("\\u" + QByteArray::number(qint16(0x8840)) + "?"));
        // The footer text in its frame at its place on the page, in twips.
        const auto *notice = find(report.pages.first(), u"Memo38"_s, cbc::PagePrimitive::Kind::Text);
        QVERIFY(notice);
        // At 1440 twips per inch and 96 units per inch, one unit is 15 twips. The frame's left and
        // top are offset by 2 and 1 units before scaling.
        QVERIFY(rtf.contains("\\posx" + QByteArray::number(qRound((notice->rect.left() + 2) * 15)) + "\\posy"
                             + QByteArray::number(qRound((notice->rect.top() + 1) * 15))));
        // The count of opening braces must equal the count of closing ones.
        QCOMPARE(rtf.count('{'), rtf.count('}'));
    }

    // Every written file reaches the disk whole or fails with the system's reason: a full disk
    // (a device like /dev/full answers every write with ENOSPC) is never reported as written.
    void writtenFilesTellTheTruth_data()
    {
        QTest::addColumn<QString>("format");
        QTest::newRow("pdf") << u"pdf"_s;
        QTest::newRow("rtf") << u"rtf"_s;
        QTest::newRow("jpeg") << u"jpg"_s;
        QTest::newRow("prepared report") << u"fr3"_s;
    }
    void writtenFilesTellTheTruth()
    {
        QFETCH(QString, format);
        const cbc::ReportSource source(cbc::builtInTemplate(), sampleData(20));
        // One writer per format; fr3 saves the prepared report itself.
        const auto write = [&](const QString &path) {
            if (format == u"pdf"_s)
                cbc::exportPdf(source, path);
            else if (format == u"rtf"_s)
                cbc::exportRtf(source, path);
            else if (format == u"jpg"_s)
                cbc::exportJpeg(source, path);
            else
                source.prepare(screen()).saveFile(path);
        };
        QTemporaryDir dir;
        const QString good = dir.filePath(u"report."_s + format);
        write(good);
        QVERIFY(QFileInfo(good).size() > 0);
        // Only the target file is left in the folder, with no hidden or temporary companions.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"report."_s + format});

        // A device of the test's own: a writer that renamed over it would otherwise replace /dev/full.
        if (!failingwrites::fullDeviceAvailable())
            QSKIP("no full-disk device can be made here");
        const QString full = dir.filePath(u"full"_s);
        // The full device is made inside the test's own temporary folder.
        QVERIFY(failingwrites::makeFullDevice(full));
        try {
            write(full);
            QFAIL("a write onto a full disk was reported as done");
        } catch (const cbc::Error &e) {
            QVERIFY2(e.text().contains(cbc::systemErrorText(ENOSPC)), qPrintable(e.text()));
        }
        // After the failed write, no regular file stands at that path.
        QVERIFY(!QFileInfo(full).isFile());
    }
};

QTEST_MAIN(TestReportEngine)
#include "test_reportengine.moc"
