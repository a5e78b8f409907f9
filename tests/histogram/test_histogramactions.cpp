/*
 * Tests that the histogram actions reload the result sets of the selected case record, decode
 * their stored histogram texts, draw them in the chart column, and write the current row's texts
 * to files. A Bench builds a data store, a data folder, the charts and the actions in a temporary
 * folder. Each test adds case records and result sets, selects a case through a parameterised
 * query, and calls reloadAndDrawFirstResultSet. Some tests then move to another row and call
 * drawHistograms or saveHistogramTexts. The charts are checked through the points of each
 * histogram's series, and the decoded lists through decodedValues.
 */
#include "common/datafolder.h"
#include "common/error.h"
#include "histogram/histogramfiles.h"
#include "histogram/ui/chartcolumn.h"
#include "histogram/ui/histogramactions.h"
#include "histogram/ui/histogramchartview.h"
#include "records/datastore.h"
#include "samplehistograms.h"
#include "caserecords.h"
#include "tempstore.h"

#include <QFile>
#include <QLineSeries>
#include <QTest>

using namespace Qt::StringLiterals;
using cbc::Histogram;

namespace {

// Returns the marker "(missing)" when the file cannot be opened, so a missing file never compares
// equal to an empty one.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "(missing)";
    return file.readAll();
}

// A data store and data folder in a temporary folder, the chart column and the actions on them.
struct Bench
{
    TempStore t;
    cbc::DataFolder folder{t.dir.path() + u"/root"_s};
    cbc::ChartColumn charts;
    // Members are built in declaration order, so the store, charts and folder exist before actions
    // takes references to them.
    cbc::HistogramActions actions{*t.store, charts, folder};

    // Creates the folder tree before any test writes histogram text files into it.
    Bench() { folder.createFolders(); }

    QString addCase(const QString &name) { return caserecords::post(*t.store, name, QDate(2026, 3, 2)); }

    // A result set of a case record, with two result items.
    QString addResultSet(const QString &caseNo, const cbc::HistogramTexts &texts, const QString &sampleId)
    {
        // The row's id is read back after post because its two result items store it in "hao" to
        // belong to this result set.
        cbc::Dataset &rows = t.store->resultSets();
        rows.setStatement(u"select * from shuju"_s);
        rows.open();
        rows.insert();
        rows.setValue(u"hao"_s, caseNo);
        rows.setValue(u"RBC"_s, texts.rbc);
        rows.setValue(u"PLT"_s, texts.plt);
        rows.setValue(u"WBC"_s, texts.wbc);
        rows.setValue(u"id2"_s, sampleId);
        rows.post();
        const QString id = rows.text(u"id"_s);
        cbc::Dataset &items = t.store->resultItems();
        items.setStatement(u"select * from bl_suju"_s);
        items.open();
        // Item names end in " of " and the sample id, so a test can tell which result set's items
        // were loaded.
        for (const QString &code : {u"WBC"_s, u"LYM#"_s}) {
            items.insert();
            items.setValue(u"hao"_s, id);
            items.setValue(u"name"_s, code + u" of "_s + sampleId);
            items.post();
        }
        return id;
    }

    void selectCase(const QString &no)
    {
        cbc::Dataset &cases = t.store->caseRecords();
        // The parameter :no picks the case record; a number with no record, such as "-1", leaves
        // no case selected.
        cases.setStatement(u"select * from x where no=:no"_s);
        cases.setParameter(u"no"_s, no);
        cases.open();
    }

    // Reads back what one histogram's chart holds: the points of its point series.
    QList<QPointF> drawn(Histogram h) const { return charts.chartView(h)->pointSeries()->points(); }
};

} // namespace

class TestHistogramActions : public QObject
{
    Q_OBJECT

private slots:
    void actUpReloadsAndDrawsTheFirstResultSetDecoded()
    {
        Bench b;
        // A result set of another case is stored first, so the counts below show that only the
        // selected case's result sets are loaded.
        const QString other = b.addCase(u"李四"_s);
        b.addResultSet(other, {u"x"_s, u"y"_s, u"z"_s}, u"other"_s);
        const QString no = b.addCase(u"张三"_s);
        const QString first = b.addResultSet(no, sample::texts(), u"S1"_s);
        b.addResultSet(no, {u"AB"_s, u"CD"_s, u"EF"_s}, u"S2"_s);
        b.selectCase(no);

        // After the reload, the first of the case's two result sets (S1) is current and only its
        // two items are loaded.
        b.actions.reloadAndDrawFirstResultSet();

        cbc::Dataset &rows = b.t.store->resultSets();
        QCOMPARE(rows.rowCount(), 2);
        QCOMPARE(rows.text(u"id"_s), first);
        cbc::Dataset &items = b.t.store->resultItems();
        QCOMPARE(items.rowCount(), 2);
        for (items.first(); !items.atEnd(); items.next())
            QVERIFY(items.text(u"name"_s).endsWith(u" of S1"_s));

        // The stored character form is decoded, as a click would: whole curves, not stray points.
        QCOMPARE(b.actions.decodedValues(Histogram::Rbc), sample::rbcValues());
        QCOMPARE(b.drawn(Histogram::Rbc), cbc::histogramPoints(sample::rbcValues()));
        // PLT and WBC are compared with at most 513 points, while RBC keeps a point for each of
        // its values.
        QCOMPARE(b.drawn(Histogram::Plt), cbc::histogramPoints(sample::pltValues(), 513));
        QCOMPARE(b.drawn(Histogram::Wbc), cbc::histogramPoints(sample::wbcValues(), 513));
    }

    void actUpWithoutResultSetsEmptiesEverything()
    {
        Bench b;
        const QString no = b.addCase(u"张三"_s);
        b.addResultSet(no, sample::texts(), u"S1"_s);
        b.selectCase(no);
        b.actions.reloadAndDrawFirstResultSet();
        QVERIFY(!b.drawn(Histogram::Plt).isEmpty());

        // A case record without result sets, then a search that found nothing.
        b.selectCase(b.addCase(u"王五"_s));
        b.actions.reloadAndDrawFirstResultSet();
        QVERIFY(b.t.store->resultSets().isEmpty());
        QVERIFY(b.t.store->resultItems().isEmpty());
        // Each reload clears the curves of the earlier case even when no row replaces them.
        for (Histogram h : {Histogram::Plt, Histogram::Rbc, Histogram::Wbc})
            QVERIFY(b.drawn(h).isEmpty());

        b.selectCase(u"-1"_s);
        b.actions.reloadAndDrawFirstResultSet();
        QVERIFY(b.t.store->resultSets().isEmpty());
        QVERIFY(b.drawn(Histogram::Rbc).isEmpty());
    }

    void drawHistogramsDrawsTheCurrentResultSet()
    {
        Bench b;
        const QString no = b.addCase(u"张三"_s);
        b.addResultSet(no, sample::texts(), u"S1"_s);
        // The second set's texts trace to RBC codes 65, 66 at x 0, 1 and PLT escapes \0 \t \n as
        // 0, 9, 10; the null WBC text gives no points.
        b.addResultSet(no, {u"AB"_s, u"\\0\\t\\n"_s, QString()}, u"S2"_s);
        b.selectCase(no);
        b.actions.reloadAndDrawFirstResultSet();

        // moveTo(1) makes the second row current without reloading; drawHistograms draws from
        // whichever row is current.
        b.t.store->resultSets().moveTo(1);
        b.actions.drawHistograms();
        QCOMPARE(b.drawn(Histogram::Rbc), (QList<QPointF>{{0, 65}, {1, 66}}));
        QCOMPARE(b.drawn(Histogram::Plt), (QList<QPointF>{{0, 0}, {1, 9}, {2, 10}}));
        QVERIFY(b.drawn(Histogram::Wbc).isEmpty());
        QCOMPARE(b.actions.decodedValues(Histogram::Plt), (QList<int>{0, 9, 10}));
        QVERIFY(b.actions.decodedValues(Histogram::Wbc).isEmpty());
    }

    void drawHistogramsWithoutAResultSetDrawsNothing()
    {
        Bench b;
        // The charts are filled first, so the empty result shows that drawHistograms clears them
        // when the result sets were never opened.
        b.charts.draw(cbc::decodeHistograms(sample::texts()).points());
        b.actions.drawHistograms(); // the result sets were never opened
        for (Histogram h : {Histogram::Plt, Histogram::Rbc, Histogram::Wbc})
            QVERIFY(b.drawn(h).isEmpty());
    }

    void badEscapeLeavesTheChartsEmpty()
    {
        Bench b;
        const QString no = b.addCase(u"张三"_s);
        b.addResultSet(no, sample::texts(), u"S1"_s);
        // The RBC text holds \x followed by two non-hex characters, which makes decoding throw
        // cbc::Error.
        b.addResultSet(no, {u"\\xZZ"_s, u"AB"_s, u"C"_s}, u"bad"_s);
        b.selectCase(no);
        b.actions.reloadAndDrawFirstResultSet();

        b.t.store->resultSets().moveTo(1);
        // The exception leaves drawHistograms with all three charts emptied.
        QVERIFY_THROWS_EXCEPTION(cbc::Error, b.actions.drawHistograms());
        for (Histogram h : {Histogram::Plt, Histogram::Rbc, Histogram::Wbc})
            QVERIFY(b.drawn(h).isEmpty());
        // PLT decoded before the RBC text failed; the lists after it keep the last drawn row's values.
        QCOMPARE(b.actions.decodedValues(Histogram::Plt), (QList<int>{65, 66}));
        QCOMPARE(b.actions.decodedValues(Histogram::Rbc), sample::rbcValues());
        QCOMPARE(b.actions.decodedValues(Histogram::Wbc), sample::wbcValues());
    }

    void button13WritesTheCurrentRowsTexts()
    {
        Bench b;
        const QString no = b.addCase(u"张三"_s);
        const cbc::HistogramTexts texts = sample::texts();
        b.addResultSet(no, texts, u"S1"_s);
        // Empty braces give a result set whose three histogram texts are empty.
        b.addResultSet(no, {}, u"empty"_s);
        b.selectCase(no);
        b.actions.reloadAndDrawFirstResultSet();

        // The files must hold the Latin-1 bytes of the current row's texts; the size check shows
        // one byte per character.
        b.actions.saveHistogramTexts();
        QCOMPARE(readAll(b.folder.histogramText(u"wbc.txt"_s)), texts.wbc.toLatin1());
        QCOMPARE(readAll(b.folder.histogramText(u"plt.txt"_s)), texts.plt.toLatin1());
        QCOMPARE(readAll(b.folder.histogramText(u"rbc.txt"_s)), texts.rbc.toLatin1());
        QCOMPARE(readAll(b.folder.histogramText(u"rbc.txt"_s)).size(), texts.rbc.size());

        // A result set without texts leaves three empty files.
        b.t.store->resultSets().moveTo(1);
        b.actions.saveHistogramTexts();
        for (const QString &name : {u"wbc.txt"_s, u"plt.txt"_s, u"rbc.txt"_s})
            QCOMPARE(readAll(b.folder.histogramText(name)), QByteArray());
    }
};

// QTEST_MAIN rather than the GUI-less form, since the test builds chart views.
QTEST_MAIN(TestHistogramActions)
#include "test_histogramactions.moc"
