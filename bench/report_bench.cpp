// One report of a case record with its 20 result items written as PDF: with drawing and saving the
// three charts first, as the print preview does, and from chart pictures already saved.

#include "analyzer/catalogue.h"
#include "histogram/histogrampoints.h"
#include "histogram/ui/chartcolumn.h"
#include "app/provisioning.h"
#include "report/reportexport.h"
#include "report/reportsource.h"
#include "app/reportinputs.h"
#include "samplehistograms.h"
#include "tempstore.h"

#include <QApplication>
#include <benchmark/benchmark.h>

namespace {

// A data folder with its template, one case record and one result set of 20 items, the datasets open.
struct ReportRig
{
    TempStore t;
    // Declared after t, so the temporary store and its folder exist before this member is built
    // from t.dir.
    cbc::DataFolder folder{t.dir.path()};
    cbc::ChartColumn charts;

    ReportRig()
    {
        folder.createFolders();
        cbc::installReportTemplate(folder);
        QSqlDatabase db = t.store->database();
        // One row in x and then one bl_suju row per catalogue entry, all with hao '1', give the
        // report its case record and its 20 result items.
        cbc::execSql(db, QStringLiteral("INSERT INTO x (name, sex, age) VALUES ('白血明', '男', '45')"));
        for (const cbc::CatalogueEntry &entry : cbc::catalogue()) {
            cbc::execSql(db,
                         QStringLiteral("INSERT INTO bl_suju (hao, name, name1, jiegou, danwei, fanwei) "
                                        "VALUES ('1', :code, :name, '12.3', :unit, :range)"),
                         {{QStringLiteral(":code"), entry.code}, {QStringLiteral(":name"), entry.name},
                          {QStringLiteral(":unit"), entry.unit}, {QStringLiteral(":range"), entry.range}});
        }
        t.store->caseRecords().setStatement(QStringLiteral("select * from x"));
        t.store->caseRecords().open();
        t.store->resultItems().setStatement(QStringLiteral("select * from bl_suju"));
        t.store->resultItems().open();
        t.store->settings().open();
        // The column gets its size before the charts are fitted to it.
        charts.resize(432, 900);
        charts.fitChartsToColumn();
        // Saving the pictures once here lets the saved-charts benchmark export without drawing.
        drawAndSaveCharts();
    }

    void drawAndSaveCharts()
    {
        charts.setAxisLabels();
        // Clearing first keeps a repeated call from adding to the series drawn before it.
        charts.clearSeries();
        charts.draw(cbc::decodeHistograms(sample::texts()).points());
        charts.saveChartPictures(folder);
    }

    void writePdf()
    {
        const cbc::ReportSource report(cbc::loadReportTemplate(folder).layout,
                                       cbc::collectReportData(t.store->db(), cbc::shownReportKeys(*t.store), folder));
        // Every call writes to the same path in the temporary folder.
        cbc::exportPdf(report, t.dir.filePath(QStringLiteral("report.pdf")));
    }
};

void BM_ReportToPdfWithCharts(benchmark::State &state)
{
    // Built before the loop, so the database and chart setup is not timed.
    ReportRig rig;
    for (auto _ : state) {
        rig.drawAndSaveCharts();
        rig.writePdf();
    }
}
BENCHMARK(BM_ReportToPdfWithCharts)->Unit(benchmark::kMillisecond);

void BM_ReportToPdfFromSavedCharts(benchmark::State &state)
{
    ReportRig rig;
    // Only the export is timed; the pictures come from the drawing done once in the constructor.
    for (auto _ : state)
        rig.writePdf();
}
BENCHMARK(BM_ReportToPdfFromSavedCharts)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // When the caller has not chosen a platform, Qt runs offscreen, so charts can be drawn with no
    // display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Unknown command-line arguments end the run with exit code 1.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
