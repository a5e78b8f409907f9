/*
 * Drives the report preview window directly, without its file dialogs. Each test builds a
 * ReportPreview from a ReportSource that pairs the built-in template with sample report data, then
 * checks paging, search, saving and loading, the three exports, copying and printing. Printing
 * goes to a PDF printer, so no real device receives a job. The paper-scaling case reads that PDF
 * back with pdftotext and checks where every word landed. No test shares state with another; each
 * builds its own preview.
 */
#include "common/error.h"
#include "report/templatereader.h"
#include "report/ui/reportpreview.h"
#include "sampledata.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QDir>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// The preview window's own commands, run without their file dialogs.
class TestReportPreview : public QObject
{
    Q_OBJECT

    static cbc::ReportSource source(int resultItems = 20)
    {
        // The item count decides how many pages the built-in layout prepares: the default 20 fit
        // on one page, while 40 run onto a second, as the search test relies on.
        return cbc::ReportSource(cbc::builtInTemplate(), sampleReportData(resultItems));
    }

private slots:
    void opensOnTheFirstPageAtActualSize()
    {
        cbc::ReportPreview preview(source());
        preview.resize(1200, 900);
        // The window is shown and waited on so the optional grab below captures a drawn widget;
        // the page and zoom checks describe the state it opens in.
        preview.show();
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        QCOMPARE(preview.prepared().pages.size(), 1);
        QCOMPARE(preview.currentPage(), 1);
        QCOMPARE(preview.zoomPercent(), 100.0);
        // A screenshot is written only when the environment variable names a folder, so an
        // ordinary run leaves no file behind.
        if (const QString dir = qEnvironmentVariable("CBCDESK_SCREENSHOTS"); !dir.isEmpty())
            preview.grab().save(dir + u"/report-preview.png"_s);
    }

    void searchFindsTextsPageByPage()
    {
        cbc::ReportPreview preview(source(40)); // two pages
        QCOMPARE(preview.prepared().pages.size(), 2);
        // findNext moves the current page to the one holding the match: item 39 lies past the
        // first page, so the page turns to 2, and a header text found only on page 1 then brings
        // it back there.
        QVERIFY(preview.findNext(u"项目39"_s));
        QCOMPARE(preview.currentPage(), 2);
        QVERIFY(preview.findNext(u"测试人民"_s));
        QCOMPARE(preview.currentPage(), 1);
        // The lower-case query matches an item code that is printed in upper case, as the copy
        // test shows for 'P3'.
        QVERIFY(preview.findNext(u"p2"_s)); // any case
        // A text that appears nowhere in the report makes findNext return false.
        QVERIFY(!preview.findNext(u"不在报告里"_s));
    }

    void aSavedReportLoadsAsItWas()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(u"saved.cbcreport"_s);
        cbc::ReportPreview first(source());
        first.saveTo(file);

        // The second preview starts from different data, only 3 items, so equality after loading
        // shows that the file, not the source, supplied the pages.
        cbc::ReportPreview second(cbc::ReportSource(cbc::builtInTemplate(), sampleReportData(3)));
        second.loadFrom(file);
        QVERIFY(second.prepared() == first.prepared());

        QFile notAReport(dir.filePath(u"other.cbcreport"_s));
        QVERIFY(notAReport.open(QIODevice::WriteOnly));
        notAReport.write("hello");
        notAReport.close();
        // A file that is not a saved report throws cbc::Error, and the check after it shows that a
        // failed load keeps the pages loaded before.
        QVERIFY_THROWS_EXCEPTION(cbc::Error, second.loadFrom(notAReport.fileName()));
        QVERIFY(second.prepared() == first.prepared()); // what was shown stays
    }

    void exportsOverwriteWithoutAsking_data()
    {
        QTest::addColumn<cbc::ReportPreview::Format>("format");
        QTest::addColumn<QByteArray>("start");
        // Each expected start is the format's well-known file signature: the PDF header with
        // version 1.6, the RTF group opener, and the JPEG start-of-image marker.
        QTest::newRow("pdf") << cbc::ReportPreview::Format::Pdf << QByteArray("%PDF-1.6");
        QTest::newRow("rtf") << cbc::ReportPreview::Format::Rtf << QByteArray("{\\rtf1");
        QTest::newRow("jpeg") << cbc::ReportPreview::Format::Jpeg << QByteArray("\xff\xd8\xff");
    }

    void exportsOverwriteWithoutAsking()
    {
        QFETCH(cbc::ReportPreview::Format, format);
        QFETCH(QByteArray, start);
        QTemporaryDir dir;
        QFile file(dir.filePath(u"report.out"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("an older file");
        // The target already holds other bytes, so a file that then starts with the format's
        // signature shows exportTo replaced it rather than refusing or appending.
        file.close();
        cbc::ReportPreview preview(source());
        preview.exportTo(format, file.fileName());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().startsWith(start));
    }

    void copyTakesThePagesTextAndPicture()
    {
        cbc::ReportPreview preview(source());
        // copyPage puts the current page on the clipboard as both text and image; the text keeps
        // header lines apart with newlines and a row's cells apart with tabs.
        preview.copyPage();
        const QString text = QGuiApplication::clipboard()->text();
        QVERIFY2(text.startsWith(u"测试人民医院\n血常规检验报告单\n"_s), qPrintable(text));
        QVERIFY(text.contains(u"P3\t项目3\t3.5"_s));
        QVERIFY(!QGuiApplication::clipboard()->image().isNull());
    }

    void printingWithoutAPrinterSaysSo()
    {
        // The refusal path is reachable only without a default printer; on a machine with one the
        // test is skipped so nothing reaches real paper.
        if (!QPrinterInfo::defaultPrinter().isNull())
            QSKIP("this machine has a default printer; nothing is printed from a test");
        cbc::ReportPreview preview(source());
        try {
            preview.printToDefaultPrinter();
            QFAIL("no error");
        } catch (const cbc::Error &e) {
            QCOMPARE(e.text(), u"没有默认打印机"_s);
        }
    }

    // 打印 prints at once to the default printer; beside it 打印… opens the system's print dialog.
    void printingAtOnceAndThroughTheDialog()
    {
        cbc::ReportPreview preview(source());
        QStringList captions;
        for (QAction *action : preview.findChildren<QAction *>())
            captions << action->text();
        // The captions keep the order findChildren returns, so the dialog variant must be the
        // action right after the direct one; value() yields an empty string past the end, failing
        // the compare instead of crashing.
        const qsizetype print = captions.indexOf(u"打印"_s);
        QVERIFY(print >= 0);
        QCOMPARE(captions.value(print + 1), u"打印…"_s);
    }

    // A print the system did not take is never reported as sent: the error says what failed, and the
    // status line does not claim the printer has it.
    void printingSaysWhatFailed_data()
    {
        QTest::addColumn<bool>("withoutPages");
        QTest::addColumn<QString>("reason");
        QTest::newRow("printer refuses the job") << false << u"没有接受打印任务"_s;
        QTest::newRow("report without a page") << true << u"没有排出任何一页"_s;
    }
    void printingSaysWhatFailed()
    {
        QFETCH(bool, withoutPages);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        // Two ways to make printing fail: a prepared report with an A4 page size in pixels at 96
        // dots per inch (8.27 by 11.69 inches gives 794 by 1123) but no pages, or a real report
        // printed to a PDF inside a folder that does not exist.
        cbc::ReportPreview preview(withoutPages ? cbc::ReportSource(cbc::PreparedReport{QSizeF(794, 1123), {}}) : source());
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setPrinterName(u"没有这台打印机"_s);
        printer.setOutputFileName(withoutPages ? dir.filePath(u"r.pdf"_s) : dir.filePath(u"missing/folder/r.pdf"_s));
        try {
            preview.printTo(printer);
            QFAIL("reported as printed");
        } catch (const cbc::Error &e) {
            QVERIFY2(e.text().contains(reason), qPrintable(e.text()));
        }
        // The status line must carry the same reason as the error, and never the sent-to-printer
        // wording used on success.
        QVERIFY2(!preview.statusText().contains(u"已送往"_s), qPrintable(preview.statusText()));
        QVERIFY2(preview.statusText().contains(reason), qPrintable(preview.statusText()));
    }

    // The page stays A4 portrait: a smaller or turned paper takes the whole page scaled down, so every
    // word stands on the paper, the footer and the last column included.
    void paperSmallerThanThePageTakesItScaled_data()
    {
        QTest::addColumn<QPageSize::PageSizeId>("paper");
        QTest::addColumn<QPageLayout::Orientation>("orientation");
        QTest::newRow("A4 portrait") << QPageSize::A4 << QPageLayout::Portrait;
        QTest::newRow("A4 landscape") << QPageSize::A4 << QPageLayout::Landscape;
        QTest::newRow("A5") << QPageSize::A5 << QPageLayout::Portrait;
        QTest::newRow("Letter") << QPageSize::Letter << QPageLayout::Portrait;
    }
    void paperSmallerThanThePageTakesItScaled()
    {
        QFETCH(QPageSize::PageSizeId, paper);
        QFETCH(QPageLayout::Orientation, orientation);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(u"printed.pdf"_s);
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setPageSize(QPageSize(paper));
        printer.setPageOrientation(orientation);
        cbc::ReportPreview preview(source());
        preview.printTo(printer);
        // On success the status line names the printer's output, here the PDF path written with
        // native separators.
        QCOMPARE(preview.statusText(), u"已送往打印机 %1"_s.arg(QDir::toNativeSeparators(pdf)));

        // pdftotext -bbox: the page's size, then every word with its box, in points.
        QProcess reader;
        // pdftotext must be installed; with -bbox it prints a page element holding the size, then
        // one word element per word holding its box.
        reader.start(u"pdftotext"_s, {u"-bbox"_s, pdf, u"-"_s});
        QVERIFY(reader.waitForFinished(60000));
        const QString boxes = QString::fromUtf8(reader.readAllStandardOutput());
        static const QRegularExpression pageSize(uR"re(<page width="([\d.]+)" height="([\d.]+)">)re"_s);
        const QRegularExpressionMatch size = pageSize.match(boxes);
        QVERIFY2(size.hasMatch(), qPrintable(boxes.left(400)));
        const QSizeF expected = QPageSize(paper).size(QPageSize::Point);
        const QSizeF pageInPdf(size.captured(1).toDouble(), size.captured(2).toDouble());
        // Only the width is compared, within 2 points, against the paper's portrait width or, for
        // landscape, its height; for example A4 gives about 595 points portrait and about 842
        // landscape.
        QVERIFY(qAbs(pageInPdf.width() - (orientation == QPageLayout::Portrait ? expected.width() : expected.height())) < 2);
        static const QRegularExpression word(
            uR"re(<word xMin="([\d.-]+)" yMin="([\d.-]+)" xMax="([\d.-]+)" yMax="([\d.-]+)">([^<]*)</word>)re"_s);
        QString words;
        for (auto match = word.globalMatch(boxes); match.hasNext();) {
            const QRegularExpressionMatch m = match.next();
            const QRectF box(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                             QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()));
            // Each word's box, widened half a point each way for rounding, must lie inside the
            // page rectangle; a word cut off at an edge fails the test, named by its own text.
            QVERIFY2(QRectF(QPointF(), pageInPdf).adjusted(-0.5, -0.5, 0.5, 0.5).contains(box), qPrintable(m.captured(5)));
            words += m.captured(5);
        }
        // Texts from the header, a column heading, a reference range and the footer must all be
        // present, so the top, the bottom and the right side of the page all survived scaling.
        for (const QString &text : {u"测试人民医院"_s, u"正常值参考范围"_s, u"1.0-9.0"_s, u"本报告只做临床参考，不做医学证明"_s})
            QVERIFY2(words.contains(text), qPrintable(text + u" not in "_s + words));
    }
};

// A full application is needed, since the preview is a widget and the tests use window exposure
// and the clipboard.
QTEST_MAIN(TestReportPreview)
#include "test_reportpreview.moc"
