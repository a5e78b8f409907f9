/*
 * Checks that a grid over the case-record dataset follows the dataset. A row being inserted is
 * listed and selected, an untouched new row vanishes once the grid moves away, and date cells use
 * the locale's short format. Each test posts its rows before it builds the grid, so the grid
 * starts from rows that are already stored.
 */
#include "caserecords.h"
#include "records/datastore.h"
#include "records/ui/datasetgrid.h"
#include "tempstore.h"

#include <QLocale>
#include <QTest>

using namespace Qt::StringLiterals;

class TestDatasetGrid : public QObject
{
    Q_OBJECT

    static QList<cbc::GridColumn> columns() { return {{u"姓名"_s, u"name"_s, 66}, {u"检查日期"_s, u"date"_s, 66}}; }

private slots:
    // Setting the default locale once gives the date test a fixed short-date string to compare
    // against.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China)); }

    void rowBeingInsertedIsListedAndHighlighted()
    {
        TempStore t;
        cbc::Dataset &cases = t.store->caseRecords();
        cases.open();
        caserecords::post(cases, u"甲"_s, QDate(2026, 12, 1));
        caserecords::post(cases, u"乙"_s, QDate(2026, 12, 2));
        cbc::DatasetGrid grid(cases, columns());
        cases.first();
        QCOMPARE(grid.currentIndex().row(), 0);

        cases.insert();
        cases.setValue(u"name"_s, u"丙"_s);
        QCOMPARE(grid.model()->rowCount(), 3);
        // The new row is listed after the two posted ones, at index 2, and is the single selected
        // row even before it is posted.
        QCOMPARE(grid.currentIndex().row(), 2);
        QCOMPARE(grid.selectionModel()->selectedRows().size(), 1);
        QCOMPARE(grid.model()->index(2, 0).data().toString(), u"丙"_s);

        cases.post();
        QCOMPARE(grid.model()->rowCount(), 3);
        QCOMPARE(grid.currentIndex().row(), 2);

        cases.insert(); // an untouched new row disappears again when it is left
        QCOMPARE(grid.model()->rowCount(), 4);
        // Moving the grid's current index leaves the insert. The dataset drops the untouched row,
        // returns to Browse, and its current record follows the grid to row 0.
        grid.setCurrentIndex(grid.model()->index(0, 0));
        QCOMPARE(cases.state(), cbc::Dataset::State::Browse);
        QCOMPARE(grid.model()->rowCount(), 3);
        QCOMPARE(cases.text(u"name"_s), u"甲"_s);
    }

    void datesShowInTheShortDateFormat()
    {
        TempStore t;
        cbc::Dataset &cases = t.store->caseRecords();
        cases.open();
        caserecords::post(cases, u"甲"_s, QDate(2026, 3, 5));
        cbc::DatasetGrid grid(cases, columns());
        // Column 1 is bound to the date field. The expected text is the short format of the locale
        // set in initTestCase, with slashes and no leading zeros.
        QCOMPARE(grid.model()->index(0, 1).data().toString(), u"2026/3/5"_s);
    }
};

QTEST_MAIN(TestDatasetGrid)
#include "test_datasetgrid.moc"
