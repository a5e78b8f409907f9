#include "db/dataset.h"
#include "db/sqlexec.h"
#include "records/casesearch.h"
#include "records/recordediting.h"
#include "records/ui/datasetgrid.h"
#include "caserecords.h"
#include "tempstore.h"

#include <QSqlQuery>
#include <QTest>
#include <algorithm>

using namespace Qt::StringLiterals;
using cbc::Dataset;

// A case-record search several screens long: 2,000 records over 20 days, stored with their days
// interleaved so that the order of days and the order of keys differ. The list is checked against
// the database row by row, whichever way it was read.
class TestLongList : public QObject
{
    Q_OBJECT

    static constexpr int kRecords = 2000;
    static constexpr int kDays = 20;
    static inline const QDate kFirstDay{2026, 11, 1};

    static void storeRecords(TempStore &t)
    {
        QStringList values;
        for (int i = 0; i < kRecords; ++i)
            values << u"('p%1', '%2')"_s.arg(i).arg(kFirstDay.addDays(i * 7 % kDays).toString(Qt::ISODate));
        cbc::execSql(t.store->database(), u"INSERT INTO x (name, \"date\") VALUES "_s + values.join(u','));
    }

    static Dataset &search(TempStore &t, cbc::RecordEditing &editing)
    {
        cbc::CaseSearch search;
        search.from = kFirstDay;
        search.to = kFirstDay.addDays(kDays - 1);
        editing.search(search);
        return t.store->caseRecords();
    }

    // The keys the search finds now, in the list's order (day, then key).
    static QList<qint64> storedKeys(TempStore &t)
    {
        QSqlQuery query = cbc::execSql(t.store->database(), u"SELECT no FROM x ORDER BY \"date\", no"_s);
        QList<qint64> keys;
        while (cbc::nextRow(query))
            keys << query.value(0).toLongLong();
        return keys;
    }

    static QList<qint64> listedKeys(Dataset &cases)
    {
        QList<qint64> keys;
        for (int row = 0; row < cases.rowCount(); ++row)
            keys << cases.valueAt(row, u"no"_s).toLongLong();
        return keys;
    }

    // Walks the list from its first row as a report run over it does.
    static QList<qint64> walkedKeys(Dataset &cases)
    {
        QList<qint64> keys;
        for (cases.first(); !cases.atEnd(); cases.next())
            keys << cases.text(u"no"_s).toLongLong();
        return keys;
    }

private slots:
    void aLocatedListKnowsItsLengthAndReadsAnyRow()
    {
        TempStore t;
        storeRecords(t);
        cbc::RecordEditing editing(*t.store);
        Dataset &cases = search(t, editing);
        QCOMPARE(cases.rowCount(), Dataset::kFirstRows);
        const QList<qint64> expected = storedKeys(t);

        cases.locate();
        QCOMPARE(cases.rowCount(), kRecords);
        QVERIFY(!cases.canFetchMore());
        cases.moveTo(kRecords - 1); // Ctrl+End
        QCOMPARE(cases.text(u"no"_s).toLongLong(), expected.last());
        cases.moveTo(kRecords / 2); // the scroll bar dragged to the middle
        QCOMPARE(cases.text(u"no"_s).toLongLong(), expected.at(kRecords / 2));
        QCOMPARE(listedKeys(cases), expected);
        QCOMPARE(walkedKeys(cases), expected);
    }

    void aJumpPastTheRowsReadLocatesTheList()
    {
        TempStore t;
        storeRecords(t);
        cbc::RecordEditing editing(*t.store);
        Dataset &cases = search(t, editing);
        cases.moveTo(std::numeric_limits<int>::max());
        QVERIFY(cases.isLocated());
        QCOMPARE(cases.currentRow(), kRecords - 1);
        QCOMPARE(cases.text(u"no"_s).toLongLong(), storedKeys(t).last());
    }

    // An edit moves its row to the last day, where the database now sorts it: the list keeps it where
    // it was, once. A new row comes after every stored one; a deleted row leaves, and nothing else.
    void writesBesideTheUnreadRowsKeepTheListRight_data()
    {
        QTest::addColumn<QString>("write");
        QTest::addColumn<double>("where"); // share of the list before the row written
        QTest::addColumn<bool>("locateFirst");
        for (const QString &write : {u"edit"_s, u"insert"_s, u"delete"_s}) {
            QTest::addRow("%s at the start, list read in part", qPrintable(write)) << write << 0.0 << false;
            QTest::addRow("%s at the start, list located", qPrintable(write)) << write << 0.0 << true;
            QTest::addRow("%s in the middle", qPrintable(write)) << write << 0.5 << true;
            QTest::addRow("%s at the end (Ctrl+End)", qPrintable(write)) << write << 1.0 << true;
            QTest::addRow("%s in the middle, jumped to", qPrintable(write)) << write << 0.5 << false;
        }
    }
    void writesBesideTheUnreadRowsKeepTheListRight()
    {
        QFETCH(QString, write);
        QFETCH(double, where);
        QFETCH(bool, locateFirst);
        TempStore t;
        storeRecords(t);
        cbc::RecordEditing editing(*t.store);
        Dataset &cases = search(t, editing);
        QList<qint64> expected = storedKeys(t);
        if (locateFirst)
            cases.locate();
        const int row = std::min(int(where * kRecords), kRecords - 1);
        cases.moveTo(row);
        QCOMPARE(cases.currentRow(), row);
        const qint64 key = expected.at(row);
        QCOMPARE(cases.text(u"no"_s).toLongLong(), key);

        if (write == u"edit"_s) {
            cases.setValue(u"date"_s, kFirstDay.addDays(kDays - 1));
            cases.setValue(u"name"_s, u"改过"_s);
            cases.post();
            QCOMPARE(cases.currentRow(), row);
            QCOMPARE(cases.text(u"no"_s).toLongLong(), key);
        } else if (write == u"insert"_s) {
            cases.insert();
            QCOMPARE(cases.currentRow(), cases.rowCount()); // listed after the stored rows
            cases.setValue(u"name"_s, u"新"_s);
            cases.setValue(u"date"_s, kFirstDay); // sorts first in the database
            cases.post();
            const qint64 added = cases.text(u"no"_s).toLongLong();
            QCOMPARE(cases.currentRow(), cases.rowCount() - 1);
            expected << added;
        } else {
            cases.remove();
            expected.removeAt(row);
            QCOMPARE(cases.currentRow(), std::min(row, int(expected.size()) - 1));
            QCOMPARE(cases.text(u"no"_s).toLongLong(), expected.at(cases.currentRow()));
        }

        QCOMPARE(walkedKeys(cases), expected); // rows not read before the write are read after it
        cases.locate();
        QCOMPARE(cases.rowCount(), expected.size());
        QCOMPARE(listedKeys(cases), expected);
        cases.moveTo(cases.rowCount() - 1);
        QCOMPARE(cases.text(u"no"_s).toLongLong(), expected.last());
        if (write == u"edit"_s) {
            QCOMPARE(cases.valueAt(row, u"name"_s).toString(), u"改过"_s);
            QCOMPARE(expected.count(key), 1);
        }
        // What is listed is what is stored; a new search lists it in the database's order.
        QList<qint64> stored = storedKeys(t);
        QList<qint64> listed = expected;
        std::sort(stored.begin(), stored.end());
        std::sort(listed.begin(), listed.end());
        QCOMPARE(listed, stored);
        search(t, editing).locate();
        QCOMPARE(listedKeys(cases), storedKeys(t));
    }

    // Several writes in a row, with rows let go and read again between them.
    void writesFarApartKeepTheirPlaces()
    {
        TempStore t;
        storeRecords(t);
        cbc::RecordEditing editing(*t.store);
        Dataset &cases = search(t, editing);
        QList<qint64> expected = storedKeys(t);
        cases.moveTo(3);
        cases.remove();
        expected.removeAt(3);
        cases.moveTo(kRecords - 10);
        cases.setValue(u"name"_s, u"末尾"_s);
        cases.post();
        cases.moveTo(700);
        cases.remove();
        expected.removeAt(700);
        cases.insert();
        cases.setValue(u"date"_s, kFirstDay.addDays(3));
        cases.post();
        expected << cases.text(u"no"_s).toLongLong();
        cases.moveTo(0);
        QCOMPARE(listedKeys(cases), expected);
        QCOMPARE(cases.valueAt(kRecords - 11, u"name"_s).toString(), u"末尾"_s); // a row before it left
    }

    // Rows removed elsewhere after the list learnt its length: the list keeps its length, the rows
    // still stored stay in order and the places left over show empty, until the list is opened again.
    void rowsRemovedElsewhereLeaveEmptyPlaces()
    {
        TempStore t;
        storeRecords(t);
        cbc::RecordEditing editing(*t.store);
        Dataset &cases = search(t, editing);
        cases.locate();
        const QList<qint64> before = storedKeys(t);
        const QList<qint64> removed = before.mid(kRecords - 30, 5); // on the last day, not read yet
        for (qint64 key : removed)
            cbc::execSql(t.store->database(), u"DELETE FROM x WHERE no = :no"_s, {{u":no"_s, key}});
        QList<qint64> listed = listedKeys(cases);
        QCOMPARE(listed.size(), kRecords);
        QCOMPARE(listed.count(0), removed.size());
        listed.removeAll(0);
        QCOMPARE(listed, storedKeys(t));
        cases.moveTo(kRecords - 1);
        QCOMPARE(cases.text(u"name"_s), QString());
    }

    // Another workstation (or the import) writes while the list's statement is still being read: the
    // list's own write beside it is stored, not refused as "database is locked".
    void aWriteBesideAStatementStillBeingReadIsStored()
    {
        TempStore t;
        storeRecords(t);
        cbc::RecordEditing editing(*t.store);
        Dataset &cases = search(t, editing);
        QVERIFY(cases.canLocate()); // the statement has rows not read yet
        cbc::DataStore other(t.connection());
        caserecords::post(other, u"别处"_s, kFirstDay);
        const qint64 key = cases.text(u"no"_s).toLongLong();
        cases.setValue(u"name"_s, u"改过"_s);
        cases.post();
        QCOMPARE(caserecords::countOf(*t.store, u"SELECT count(*) FROM x WHERE no = %1 AND name = '改过'"_s.arg(key)), 1);
    }

    void aGridShowsTheWholeLengthAndGoesToTheRealLastRow()
    {
        TempStore t;
        storeRecords(t);
        cbc::RecordEditing editing(*t.store);
        Dataset &cases = search(t, editing);
        cbc::DatasetGrid grid(cases, {{u"姓名"_s, u"name"_s, 66}, {u"病历号"_s, u"no"_s, 66}});
        QCOMPARE(grid.model()->rowCount(), Dataset::kFirstRows); // the first screen at once
        grid.resize(400, 300);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        QTRY_COMPARE(grid.model()->rowCount(), kRecords);       // then the whole length
        grid.setFocus();
        QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(grid.currentIndex().row(), kRecords - 1);
        QCOMPARE(cases.currentRow(), kRecords - 1);
        QCOMPARE(cases.text(u"no"_s).toLongLong(), storedKeys(t).last());
    }
};

QTEST_MAIN(TestLongList)
#include "test_longlist.moc"
