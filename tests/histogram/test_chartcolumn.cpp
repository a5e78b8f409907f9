/*
 * Widget tests of ChartColumn, which stacks the WBC, RBC and PLT histogram views and draws decoded
 * points into them. The sample points are decoded from the shared sample histograms. The tests
 * check titles, captions, axis labels and series colours, the split of the column height into
 * thirds, and following later resizes. They also check replacing and clearing series and cutting a
 * million-value series down to what the axis shows. Further tests save BMP pictures numbered 1 to
 * 3 without captions, raise errors for a missing folder or a failed write, and take an optional
 * screenshot.
 */
#include "common/datafolder.h"
#include "common/error.h"
#include "failingwrites.h"
#include "histogram/ui/chartcolumn.h"
#include "histogram/ui/histogramchartview.h"
#include "samplehistograms.h"

#include <QAreaSeries>
#include <QCategoryAxis>
#include <QDir>
#include <QLabel>
#include <QLegend>
#include <QLineSeries>
#include <QTemporaryDir>
#include <QTest>
#include <QValueAxis>

using namespace Qt::StringLiterals;
using cbc::ChartColumn;
using cbc::Histogram;
using cbc::HistogramChartView;

// Lets Histogram values serve as a QTest data column.
Q_DECLARE_METATYPE(cbc::Histogram)

namespace {

cbc::HistogramPoints samplePoints()
{
    // Decodes the sample texts the same way stored histogram texts are decoded.
    return cbc::decodeHistograms(sample::texts()).points();
}

// Scans every pixel for an exact colour match. A series colour found anywhere means that series
// was drawn.
bool holdsColour(const QImage &image, const QColor &colour)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == colour)
                return true;
    return false;
}

// True when every pixel in the area equals the one at its top-left corner.
bool isOneColour(const QImage &image, const QRect &area)
{
    const QRgb first = image.pixel(area.topLeft());
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixel(x, y) != first)
                return false;
    return true;
}

} // namespace

class TestChartColumn : public QObject
{
    Q_OBJECT

private slots:
    // What the operator reads off each chart, and that the drawn histogram shows in the chart's colour.
    void eachChartShowsItsHistogram_data()
    {
        QTest::addColumn<Histogram>("histogram");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QColor>("colour");

        QTest::newRow("WBC") << Histogram::Wbc << u"WBC   Histogram"_s << u"WBC"_s
                             << QStringList{u"100"_s, u"200"_s, u"300"_s, u"400"_s} << QColor(255, 0, 255);
        QTest::newRow("RBC") << Histogram::Rbc << u"RBC Histogram"_s << u"RBC"_s
                             << QStringList{u"50"_s, u"100"_s, u"150"_s} << QColor(0, 128, 255);
        QTest::newRow("PLT") << Histogram::Plt << u"PLT   Histogram"_s << u"PLT"_s
                             << QStringList{u"10"_s, u"20"_s, u"30"_s} << QColor(0, 255, 64);
    }
    void eachChartShowsItsHistogram()
    {
        QFETCH(Histogram, histogram);
        QFETCH(QString, title);
        QFETCH(QString, caption);
        QFETCH(QStringList, labels);
        QFETCH(QColor, colour);

        ChartColumn column;
        column.resize(432, 901);
        // Lays the charts out for the given size even though the column is never shown.
        column.fitChartsToColumn();
        HistogramChartView *view = column.chartView(histogram);
        column.setAxisLabels();
        // Before any drawing, the series colour may not appear in the picture.
        QVERIFY(!holdsColour(column.chartPicture(histogram), colour)); // nothing drawn yet
        column.draw(samplePoints());
        column.setAxisLabels(); // a second drawing replaces the labels, it does not add to them

        // The title is built with non-breaking spaces, which are turned into plain spaces before
        // comparing.
        QCOMPARE(view->chart()->title().replace(QChar::Nbsp, u' '), title);
        QCOMPARE(view->nameCaption()->text(), caption);
        QCOMPARE(view->flCaption()->text(), u"FL"_s);
        QCOMPARE(view->bottomAxis()->categoriesLabels(), labels);
        QVERIFY(holdsColour(column.chartPicture(histogram), colour));
    }

    void formResizeGivesEachChartAThird()
    {
        ChartColumn column;
        column.resize(432, 901);
        column.fitChartsToColumn();
        // A height of 901 split in three gives 300 per chart, since 901 / 3 rounds down to 300.
        QCOMPARE(column.chartView(Histogram::Wbc)->geometry(), QRect(0, 0, 432, 300));
        QCOMPARE(column.chartView(Histogram::Rbc)->geometry(), QRect(0, 300, 432, 300));
        QCOMPARE(column.chartView(Histogram::Plt)->geometry(), QRect(0, 600, 432, 300));

        // A shown column follows its own resizes; the FL caption keeps its distance to the bottom.
        column.show();
        QVERIFY(QTest::qWaitForWindowExposed(&column));
        column.resize(432, 600);
        // At 600 high each chart gets 200, so PLT starts at y 400. QTRY waits for the shown widget
        // to handle the resize.
        QTRY_COMPARE(column.chartView(Histogram::Plt)->geometry(), QRect(0, 400, 432, 200));
        // The FL caption sits 34 pixels above the bottom of the 200-high chart, at y 166.
        QCOMPARE(column.chartView(Histogram::Plt)->flCaption()->pos(), QPoint(406, 200 - 34));
    }

    void drawReplacesAndClearEmpties()
    {
        ChartColumn column;
        const cbc::HistogramPoints points = samplePoints();
        column.draw(points);
        // The PLT points go into the series unchanged. The RBC and WBC samples have 600 and 512
        // channels.
        QCOMPARE(column.chartView(Histogram::Plt)->pointSeries()->points(), points.plt);
        QCOMPARE(column.chartView(Histogram::Rbc)->pointSeries()->count(), 600);
        QCOMPARE(column.chartView(Histogram::Wbc)->pointSeries()->count(), 512);

        // The left axis is fitted to the values, from 0 to the highest.
        qreal highest = 0;
        for (const QPointF &p : points.rbc)
            highest = std::max(highest, p.y());
        QCOMPARE(column.chartView(Histogram::Rbc)->leftAxis()->min(), 0.0);
        // The left axis runs from 0 to the highest RBC value.
        QCOMPARE(column.chartView(Histogram::Rbc)->leftAxis()->max(), highest);

        column.clearSeries();
        for (Histogram h : {Histogram::Plt, Histogram::Rbc, Histogram::Wbc})
            QCOMPARE(column.chartView(h)->pointSeries()->count(), 0);
    }

    void millionValueHistogramIsDrawnByWhatTheChartShows()
    {
        // A stored RBC histogram of a million values used to hand every value to the chart. The series
        // now holds what the axis shows; the left axis is still fitted to every value.
        ChartColumn column;
        column.resize(432, 900);
        column.fitChartsToColumn();
        cbc::HistogramPoints points = samplePoints();
        QList<int> values = sample::rbcValues();
        // Pads the list to a million values of 3 and puts a single peak of 250 in the middle.
        values.resize(1'000'000, 3);
        values[500'000] = 250;
        points.rbc = cbc::histogramPoints(values);
        column.draw(points);
        const QList<QPointF> drawn = column.chartView(Histogram::Rbc)->pointSeries()->points();
        // Only 714 points reach the series, and the first 600 of them equal the input.
        QCOMPARE(drawn.size(), 714);
        QCOMPARE(drawn.mid(0, 600), points.rbc.mid(0, 600));
        // The axis maximum comes from the peak at index 500000, so it is fitted to every value and
        // not only to the drawn ones.
        QCOMPARE(column.chartView(Histogram::Rbc)->leftAxis()->max(), 250.0);
        // The input list is left at its full size.
        QCOMPARE(points.rbc.size(), 1'000'000);
        QVERIFY(!column.chartView(Histogram::Rbc)->picture().isNull());
    }

    void picturesOfAColumnNeverShown()
    {
        QTemporaryDir dir;
        const cbc::DataFolder folder(dir.path());
        folder.createFolders();

        ChartColumn column;
        column.resize(432, 901);
        column.fitChartsToColumn();
        column.setAxisLabels();
        column.draw(samplePoints());
        // The pictures are saved from a column that was never shown.
        column.saveChartPictures(folder);

        // p1 is the PLT chart although the WBC chart stands on top.
        const QColor colours[] = {QColor(0, 255, 64), QColor(0, 128, 255), QColor(255, 0, 255)};
        for (int n = 1; n <= 3; ++n) {
            QImage picture(folder.chartPicture(n), "BMP");
            QVERIFY2(!picture.isNull(), qPrintable(folder.chartPicture(n)));
            // Each picture covers one chart, a third of the 901-high column.
            QCOMPARE(picture.size(), QSize(432, 300));
            QVERIFY(!isOneColour(picture, picture.rect()));
            for (int other = 0; other < 3; ++other)
                QCOMPARE(holdsColour(picture, colours[other]), other == n - 1);
        }
    }

    void pictureLeavesTheCaptionsOut()
    {
        ChartColumn column;
        column.resize(432, 900);
        column.show();
        QVERIFY(QTest::qWaitForWindowExposed(&column));
        HistogramChartView *view = column.chartView(Histogram::Wbc);
        const QRect captionArea = view->nameCaption()->geometry();

        // The on-screen grab shows caption text in this area, while the saved picture is plain
        // white there.
        QVERIFY(!isOneColour(view->grab().toImage(), captionArea));
        const QImage picture = column.chartPicture(Histogram::Wbc);
        QVERIFY(isOneColour(picture, captionArea));
        QCOMPARE(picture.pixelColor(captionArea.topLeft()), QColor(Qt::white));
    }

    void pictureFailsWithoutItsFolder()
    {
        QTemporaryDir dir;
        ChartColumn column;
        // The target folder does not exist, so saving must throw cbc::Error.
        QVERIFY_THROWS_EXCEPTION(cbc::Error, column.saveChartPictures(cbc::DataFolder(dir.path() + u"/missing"_s)));
    }

    // A failed write is reported with the picture and the system's reason, and leaves it as it was.
    void aFailedPictureSaysWhy_data() { failingwrites::addRows(); }
    void aFailedPictureSaysWhy()
    {
        QFETCH(failingwrites::Fault, fault);
        QTemporaryDir dir;
        const cbc::DataFolder folder(dir.path());
        folder.createFolders();
        ChartColumn column;
        column.resize(432, 900);
        column.draw(samplePoints());
        const QString path = folder.chartPicture(1);
        // Arranges the chosen write fault at the first picture's path.
        const failingwrites::FaultAt at(fault, path);
        try {
            column.saveChartPictures(folder);
            QFAIL("a failed write was reported as done");
        } catch (const cbc::Error &e) {
            // The error names the path in native form, so it is compared that way.
            QVERIFY2(e.text().contains(QDir::toNativeSeparators(path)), qPrintable(e.text()));
            QVERIFY2(e.text().contains(failingwrites::reasonOf(fault)), qPrintable(e.text()));
        }
        // Whatever stood at the path before the attempt must still be there unchanged.
        QVERIFY(at.leftAsItWas());
    }

    // With CBCDESK_SCREENSHOT_DIR set, leaves a picture of the column with a realistic result set there.
    void screenshot()
    {
        const QString target = qEnvironmentVariable("CBCDESK_SCREENSHOT_DIR");
        if (target.isEmpty())
            QSKIP("CBCDESK_SCREENSHOT_DIR is not set");
        QDir().mkpath(target);
        ChartColumn column;
        column.resize(432, 900);
        column.setAxisLabels();
        column.draw(samplePoints());
        column.show();
        QVERIFY(QTest::qWaitForWindowExposed(&column));
        // Saves the whole column as shown on screen, and the PLT chart's own picture as p1.
        QVERIFY(column.grab().save(target + u"/chartcolumn.png"_s));
        QVERIFY(column.chartPicture(Histogram::Plt).save(target + u"/p1.png"_s));
    }
};

QTEST_MAIN(TestChartColumn)
#include "test_chartcolumn.moc"
