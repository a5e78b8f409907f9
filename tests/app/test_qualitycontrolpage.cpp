// The 质控 page and the banner of the main window over a lot with a month of runs.
#include "app/ui/controlbanner.h"
#include "app/ui/mainwindow.h"
#include "app/ui/qualitycontrolpage.h"
#include "app/ui/theme.h"
#include "caserecords.h"
#include "qc/chart/chartpainter.h"
#include "qc/lotsheet.h"
#include "qc/ui/leveyjenningsview.h"
#include "records/ui/datasetgrid.h"
#include "records/ui/recordviews.h"
#include "records/controllots.h"
#include "records/controlruns.h"
#include "signedin.h"
#include "tempstore.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QTableWidget>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Lot L1 with a low and a high level; December's first ten days of runs, two a day, the low one on
// day 4 beyond 3 SD.
struct Fixture
{
    // Holds the temporary store; every test builds its own Fixture, so nothing carries over
    // between tests.
    TempStore t;
    // The stored runs in storing order: twenty, the low level then the high level for each day.
    QList<cbc::ControlRun> stored;

    Fixture()
    {
        // Signed in as a reviewer, so the lot import and run storing below run under that session.
        signInAs(*t.store, u"李审核"_s, cbc::Role::Reviewer);
        cbc::ControlLotRepository lots(t.store->db());
        lots.importLots(cbc::readLotSheet("lot,level,sample_no,expiry,code,mean,sd\n"
                                          "L1,低,QC-L,2099-12-31,WBC,5,0.5\n"
                                          "L1,高,QC-H,2099-12-31,WBC,15,1\n"),
                        t.store->session(), t.store->history());
        for (int day = 1; day <= 10; ++day) {
            // Low level: 5 + 0.1·(day % 3) gives 5.1, 5.2, 5.0 and so on, within 1 SD of 5 ± 0.5.
            // Day 4 is 6.8, which is (6.8 − 5) / 0.5 = 3.6 SD, beyond both 2 and 3 SD.
            const double low = day == 4 ? 6.8 : 5 + 0.1 * (day % 3);
            // The low run is at 08:00 and the high one at 08:10, so the low point comes first each
            // day.
            run(lots, u"QC-L"_s, low, QDateTime(QDate(2026, 12, day), QTime(8, 0)));
            // High level: 14.8 on odd days and 15 on even ones, inside 1 SD of 15 ± 1.
            run(lots, u"QC-H"_s, 15 - 0.2 * (day % 2), QDateTime(QDate(2026, 12, day), QTime(8, 10)));
        }
    }

    // Adds a result set under the sample number and sets its WBC value. It then stores a control
    // run for the lot that sample number belongs to on that date, with 张检验 as the one who measured
    // it.
    void run(cbc::ControlLotRepository &lots, const QString &sampleNo, double wbc, const QDateTime &at)
    {
        const QSqlDatabase db = t.store->database();
        const qint64 set = caserecords::addResultSet(db, QString(), sampleNo).toLongLong();
        cbc::execSql(db, u"UPDATE bl_suju SET jiegou = :v WHERE hao = :h AND name = 'WBC'"_s,
                     {{u":v"_s, QString::number(wbc)}, {u":h"_s, QString::number(set)}});
        stored << cbc::ControlRunRepository(t.store->db()).store(lots.lotOfSample(sampleNo, at.date()).usable.value(), set, at,
                                                                   u"张检验"_s);
    }
};

// Saves a picture of the widget into the folder CBCDESK_SCREENSHOTS names, when it names one.
void keepPicture(QWidget &widget, const QString &name)
{
    // Pictures are kept only when the variable names a folder; otherwise nothing is saved.
    const QString folder = qEnvironmentVariable("CBCDESK_SCREENSHOTS");
    if (!folder.isEmpty())
        widget.grab().save(folder + u'/' + name);
}

} // namespace

class TestQualityControlPage : public QObject
{
    Q_OBJECT

private slots:
    // Light theme for every test, so the kept pictures look alike.
    void initTestCase() { cbc::applyLightTheme(*qApp); }

    void showsTheChartTheRunsAndTheLots()
    {
        Fixture f;
        cbc::QualityControlPage page(*f.t.store);
        page.resize(1200, 800);
        page.refresh();
        // The dates are set after refresh; the chart and tables are expected to follow the span,
        // as the check after the later setDate shows.
        page.fromEdit->setDate(QDate(2026, 12, 1));
        page.toEdit->setDate(QDate(2026, 12, 31));
        QCOMPARE(page.lotBox->currentText(), u"L1"_s);
        QCOMPARE(page.lotTable->rowCount(), 2);

        const cbc::LeveyJenningsChart &chart = page.chartView->chart();
        // 10 days × 2 levels = 20 points and 20 table rows.
        QCOMPARE(chart.points.size(), 20);
        QCOMPARE(page.runTable->rowCount(), 20);
        // Index 6 is day 4's low run: days 1–3 take indices 0–5, two each.
        const cbc::ChartPoint &rejected = chart.points[6];
        QCOMPARE(rejected.at, QDateTime(QDate(2026, 12, 4), QTime(8, 0)));
        QVERIFY(rejected.rejected);
        // Both rules are named, since 3.6 SD is beyond 3 SD and 2 SD.
        QCOMPARE(rejected.rules, u"1-3s、1-2s"_s);
        // Column 4 of the run table carries the run's verdict.
        QVERIFY(page.runTable->item(6, 4)->text().contains(u"失控"_s));
        QVERIFY(page.summary->text().contains(u"水平 低：靶值 5 ± 0.5，10 次；均值"_s));
        QVERIFY(page.summary->text().contains(u"CV"_s));

        // The tooltip of the point drawn there.
        const QRectF area(page.chartView->rect());
        const QPointF at = cbc::ChartGeometry(area, chart).pointAt(rejected);
        // A position 2 px off the drawn point is still taken as point 6.
        QCOMPARE(cbc::pointNear(area, chart, at + QPointF(2, -2)), 6);
        const QString tip = cbc::pointToolTip(chart.points[6]);
        QVERIFY(tip.contains(u"6.8"_s) && tip.contains(u"2026-12-04 08:00:00"_s) && tip.contains(u"张检验"_s));
        QVERIFY(tip.contains(u"1-3s"_s));
        // A span without the day leaves it out.
        page.fromEdit->setDate(QDate(2026, 12, 5));
        // From December 5, days 5–10 remain: 6 days × 2 levels = 12 points.
        QCOMPARE(page.chartView->chart().points.size(), 12);
        // The span is widened again so the picture shows the whole ten days.
        page.fromEdit->setDate(QDate(2026, 12, 1));
        keepPicture(page, u"qc-page.png"_s);
    }

    // The banner stands from the rejection until a corrective action is recorded.
    void theBannerStandsUntilACorrectiveAction()
    {
        Fixture f;
        cbc::MainWindow window(cbc::DataFolder(f.t.dir.path()));
        // Only the store is attached; the other three are null.
        window.attach(f.t.store.get(), nullptr, nullptr, nullptr);
        window.resize(1600, 900);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The banner is expected to be shown already at session start, from the rejection stored
        // by the fixture.
        window.startSession();
        cbc::ControlBanner *banner = window.controlBanner();
        QVERIFY(banner->isVisible());
        // The rejection's time is shown as MM-dd hh:mm, followed by the parameter and its rules.
        QVERIFY2(banner->text().contains(u"批号 L1 水平 低（12-04 08:00）WBC 1-3s、1-2s"_s), qPrintable(banner->text()));
        window.pages()->setCurrentWidget(window.qualityControlTab());
        window.qualityControlPage()->fromEdit->setDate(QDate(2026, 12, 1));
        keepPicture(window, u"qc-window-banner.png"_s);

        // The action is recorded through the repository, not the window, so the banner is
        // refreshed by hand before the check.
        cbc::ControlRunRepository(f.t.store->db())
            .recordCorrectiveAction(u"更换质控品后复测在控"_s, f.t.store->session(), f.t.store->history());
        banner->refresh();
        QVERIFY(!banner->isVisible());
        keepPicture(window, u"qc-window-answered.png"_s);
    }

    // The result-set list says which result sets were measured while a rejection stood.
    void theResultSetListShowsTheMark()
    {
        Fixture f;
        const QSqlDatabase db = f.t.store->database();
        const QString record = caserecords::add(db, u"王小明"_s, QDate::currentDate());
        caserecords::addResultSet(db, record, u"0001"_s);
        const QString marked = caserecords::addResultSet(db, record, u"0002"_s);
        // Only the second result set is marked, directly in shuju.
        cbc::execSql(db, u"UPDATE shuju SET qc_out_of_control = 1 WHERE id = :id"_s, {{u":id"_s, marked}});
        cbc::MainWindow window(cbc::DataFolder(f.t.dir.path()));
        window.attach(f.t.store.get(), nullptr, nullptr, nullptr);
        window.startSession();
        QAbstractItemModel *list = window.recordViews()->resultSetList->model();
        QCOMPARE(list->rowCount(), 2);
        // The mark is in the last column of the list.
        const int column = list->columnCount() - 1;
        QCOMPARE(list->headerData(column, Qt::Horizontal).toString(), u"质控"_s);
        // An unmarked result set shows an empty cell.
        QCOMPARE(list->index(0, column).data().toString(), QString());
        QCOMPARE(list->index(1, column).data().toString(), u"质控失控期间检测"_s);
    }
};

QTEST_MAIN(TestQualityControlPage)
#include "test_qualitycontrolpage.moc"
