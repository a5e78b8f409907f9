#include "analyzer/stagedimport.h"
#include "importrig.h"
#include "messageboxcatcher.h"
#include "records/datastore.h"
#include "ui/mainwindow.h"

using namespace Qt::StringLiterals;

// The main window owns the import: chunks from the serial line and the staging timer reach it.
class TestWindowImport : public QObject
{
    Q_OBJECT

    struct Window
    {
        TempStore t;
        cbc::MainWindow window{cbc::DataFolder(t.dir.path())};

        Window()
        {
            testsupport::addCaseRecord(*t.store);
            window.attach(t.store.get(), nullptr, nullptr, nullptr);
            window.startSession(); // searches, so a case record is current
            window.import().loadBounds();
        }
        int count(const QString &statement) { return testsupport::count(*t.store, statement); }
    };

private slots:
    void handlersForwardToTheImport()
    {
        Window w;
        w.window.Comm1ReceiveData(Fixture::get().bytes);
        for (int tick = 0; tick < 6; ++tick)
            w.window.Timer1Timer();
        QCOMPARE(w.count(u"SELECT count(*) FROM shuju WHERE hao = (SELECT CAST(no AS TEXT) FROM x)"_s), 1);
        QCOMPARE(w.count(u"SELECT count(*) FROM bl_suju"_s), 20);

        // The hidden stage buttons run their stage out of turn.
        w.window.import().receive(Fixture::get().bytes);
        w.window.Button4Click();
        w.window.Button11Click();
        w.window.Button12Click();
        w.window.Button9Click();
        w.window.Button10Click();
        QCOMPARE(w.count(u"SELECT count(*) FROM shuju"_s), 2);
        QCOMPARE(w.count(u"SELECT count(*) FROM bl_suju"_s), 40);
    }

    // A failed import tells the operator in a message box, which names the saved capture.
    void failureIsShownToTheOperator()
    {
        Window w;
        MessageBoxCatcher boxes;
        w.window.Comm1ReceiveData(Fixture::get().wbcPiece);
        w.window.Timer1Timer();
        QCOMPARE(boxes.texts().size(), 1);
        QVERIFY(boxes.texts()[0].startsWith(u"样本未导入"_s));
        QVERIFY(boxes.texts()[0].contains(QDir::toNativeSeparators(w.t.dir.path() + u"/captures/"_s)));
    }

    // A stored result set shows in the lists of its case record, unless the operator is editing there.
    void storedResultSetShowsInTheLists_data()
    {
        QTest::addColumn<bool>("editing");
        QTest::newRow("lists idle") << false;
        QTest::newRow("result item being edited") << true;
    }
    void storedResultSetShowsInTheLists()
    {
        QFETCH(bool, editing);
        Window w;
        cbc::Dataset &sets = w.t.store->resultSets();
        cbc::Dataset &items = w.t.store->resultItems();
        if (editing)
            items.edit(); // an empty dataset: a new row is pending
        w.window.Comm1ReceiveData(Fixture::get().bytes);
        for (int tick = 0; tick < 6; ++tick)
            w.window.Timer1Timer();
        QCOMPARE(w.count(u"SELECT count(*) FROM bl_suju"_s), 20);
        if (editing) {
            QCOMPARE(sets.rowCount(), 0);
            QVERIFY(items.isEditing());
            return;
        }
        QCOMPARE(sets.rowCount(), 1);
        QVERIFY(!sets.text(u"id2"_s).isEmpty());
        QCOMPARE(items.rowCount(), 20);
        items.first();
        QCOMPARE(items.text(u"name"_s), u"WBC"_s);
    }

    // The one-second timer of the window runs the stages by itself.
    void timerRunsTheStages()
    {
        Window w;
        w.window.Comm1ReceiveData(Fixture::get().bytes);
        QTRY_COMPARE_WITH_TIMEOUT(w.count(u"SELECT count(*) FROM bl_suju"_s), 20, 15000);
    }
};

QTEST_MAIN(TestWindowImport)
#include "test_windowimport.moc"
