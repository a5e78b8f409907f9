#include "common/error.h"
#include "report/templatereader.h"
#include "report/ui/reportpreview.h"
#include "sampledata.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPrinterInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// The preview window's own commands, run without their file dialogs.
class TestReportPreview : public QObject
{
    Q_OBJECT

    static cbc::ReportSource source(int resultItems = 20)
    {
        return cbc::ReportSource(cbc::builtInTemplate(), sampleReportData(resultItems));
    }

private slots:
    void opensOnTheFirstPageAtActualSize()
    {
        cbc::ReportPreview preview(source());
        preview.resize(1200, 900);
        preview.show();
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        QCOMPARE(preview.prepared().pages.size(), 1);
        QCOMPARE(preview.currentPage(), 1);
        QCOMPARE(preview.zoomPercent(), 100.0);
        if (const QString dir = qEnvironmentVariable("CBCDESK_SCREENSHOTS"); !dir.isEmpty())
            preview.grab().save(dir + u"/report-preview.png"_s);
    }

    void searchFindsTextsPageByPage()
    {
        cbc::ReportPreview preview(source(40)); // two pages
        QCOMPARE(preview.prepared().pages.size(), 2);
        QVERIFY(preview.findNext(u"项目39"_s));
        QCOMPARE(preview.currentPage(), 2);
        QVERIFY(preview.findNext(u"测试人民"_s));
        QCOMPARE(preview.currentPage(), 1);
        QVERIFY(preview.findNext(u"p2"_s)); // any case
        QVERIFY(!preview.findNext(u"不在报告里"_s));
    }

    void aSavedReportLoadsAsItWas()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(u"saved.cbcreport"_s);
        cbc::ReportPreview first(source());
        first.saveTo(file);

        cbc::ReportPreview second(cbc::ReportSource(cbc::builtInTemplate(), sampleReportData(3)));
        second.loadFrom(file);
        QVERIFY(second.prepared() == first.prepared());

        QFile notAReport(dir.filePath(u"other.cbcreport"_s));
        QVERIFY(notAReport.open(QIODevice::WriteOnly));
        notAReport.write("hello");
        notAReport.close();
        QVERIFY_THROWS_EXCEPTION(cbc::Error, second.loadFrom(notAReport.fileName()));
        QVERIFY(second.prepared() == first.prepared()); // what was shown stays
    }

    void exportsOverwriteWithoutAsking_data()
    {
        QTest::addColumn<cbc::ReportPreview::Format>("format");
        QTest::addColumn<QByteArray>("start");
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
        file.close();
        cbc::ReportPreview preview(source());
        preview.exportTo(format, file.fileName());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().startsWith(start));
    }

    void copyTakesThePagesTextAndPicture()
    {
        cbc::ReportPreview preview(source());
        preview.copyPage();
        const QString text = QGuiApplication::clipboard()->text();
        QVERIFY2(text.startsWith(u"测试人民医院\n血常规检验报告单\n"_s), qPrintable(text));
        QVERIFY(text.contains(u"P3\t项目3\t3.5"_s));
        QVERIFY(!QGuiApplication::clipboard()->image().isNull());
    }

    void printingWithoutAPrinterSaysSo()
    {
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
};

QTEST_MAIN(TestReportPreview)
#include "test_reportpreview.moc"
