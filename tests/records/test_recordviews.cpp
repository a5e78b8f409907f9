/*
 * Places RecordViews' widgets in one shown window over a temporary store and drives them with real
 * mouse and key events. Each test checks what the grids list, what the database holds, and which
 * signals and message boxes come up. Screen stores two case records of the current day and three
 * result sets, then searches the last three days so both records are listed. Clicks go through
 * Screen::click, which presses on a line's first cell or on the title row. Message boxes are
 * answered by MessageBoxCatcher or MessageBoxAnswerer, which also keep the texts they were shown.
 * Row counts come straight from the database, so they show what was stored.
 */
#include "caserecords.h"
#include "gridcells.h"
#include "messageboxcatcher.h"
#include "records/datastore.h"
#include "records/useraccounts.h"
#include "common/dayformat.h"
#include "records/ui/datasetgrid.h"
#include "records/ui/patientpanel.h"
#include "records/ui/recordviews.h"
#include "records/ui/resulteditstrip.h"
#include "records/ui/searchpage.h"
#include "tempstore.h"
#include "signedin.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using cbc::Dataset;

namespace {

// The views in a window of their own, over two case records of today: 王小明 with the result sets
// 0001 and 0002, 赵四 with 0003.
struct Screen
{
    TempStore t;
    QWidget window;
    cbc::RecordViews *views;

    Screen()
    {
        // The real current date, because the date box and newly created records use it; the
        // expected date texts are built from it too.
        const QDate today = QDate::currentDate();
        const QSqlDatabase db = t.store->database();
        const QString wang = caserecords::add(db, u"王小明"_s, today);
        caserecords::addResultSet(db, wang, u"0001"_s);
        caserecords::addResultSet(db, wang, u"0002"_s);
        caserecords::addResultSet(db, caserecords::add(db, u"赵四"_s, today), u"0003"_s);
        // Parented to the window, so the window frees the views when the Screen goes.
        views = new cbc::RecordViews(*t.store, &window);
        auto *layout = new QVBoxLayout(&window);
        // All five views go into one layout, so each gets a size and a click lands on real
        // positions.
        for (QWidget *view : std::initializer_list<QWidget *>{views->patientPanel, views->resultSetList,
                                                              views->resultEditStrip, views->resultGrid,
                                                              views->searchPage})
            layout->addWidget(view);
        window.resize(1300, 1000);
        // Shown, so the mouse and key events sent by QTest reach the widgets.
        window.show();
        // Searches the last three days, today included, which lists both stored records.
        views->searchPage->setRange(today.addDays(-3), today);
        views->search();
    }

    int count(const QString &table, const QString &where = u"1=1"_s)
    {
        return caserecords::count(t.store->database(), table, where);
    }

    cbc::DatasetGrid *cases() { return views->searchPage->caseRecordList; }

    // A click as the operator makes it: press and release on a line, or on the title row (line -1).
    static void click(cbc::DatasetGrid *grid, int line, Qt::MouseButton button = Qt::LeftButton)
    {
        // Line -1 presses the header viewport 10 pixels from its left edge, at half its height,
        // which falls on the first column's title.
        if (line < 0) {
            QWidget *titles = grid->horizontalHeader()->viewport();
            QTest::mouseClick(titles, button, {}, QPoint(10, titles->height() / 2));
            return;
        }
        // Any other line is pressed at the centre of its first cell.
        const QRect rect = grid->visualRect(grid->model()->index(line, 0));
        QTest::mouseClick(grid->viewport(), button, {}, rect.center());
    }

    QStringList listed(cbc::DatasetGrid *grid, int column)
    {
        QStringList texts;
        // Reads display texts from the grid's model, as shown, not the dataset values.
        for (int row = 0; row < grid->model()->rowCount(); ++row)
            texts << grid->model()->index(row, column).data().toString();
        return texts;
    }

    int lineOf(const QString &name)
    {
        // Column 2 of the case list holds the patient name; indexOf gives -1 when no line has it.
        return int(listed(cases(), 2).indexOf(name));
    }
};

} // namespace

class TestRecordViews : public QObject
{
    Q_OBJECT

private slots:
    void caseRecordListShowsWholeDatesInColumnsOf66Pixels()
    {
        Screen s;
        QCOMPARE(s.cases()->model()->rowCount(), 2);
        // The date column is the one exception to the fixed 66-pixel width.
        const int dateColumn = 8;
        for (int c = 0; c < s.cases()->model()->columnCount(); ++c) {
            if (c != dateColumn)
                QCOMPARE(s.cases()->columnWidth(c), 66);
        }
        // The date column may grow past 66 pixels so that the whole date text fits.
        QVERIFY(s.cases()->columnWidth(dateColumn) >= 66);
        QVERIFY(showsColumnWhole(s.cases(), dateColumn));
    }

    void clicksFillTheLists_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("onTitleRow");
        QTest::newRow("left button on a line") << int(Qt::LeftButton) << false;
        QTest::newRow("right button on a line") << int(Qt::RightButton) << false;
        QTest::newRow("left button on the title row") << int(Qt::LeftButton) << true;
    }
    void clicksFillTheLists()
    {
        QFETCH(int, button);
        QFETCH(bool, onTitleRow);
        Screen s;
        QSignalSpy caseLoaded(s.views, &cbc::RecordViews::caseRecordLoaded);
        QSignalSpy setLoaded(s.views, &cbc::RecordViews::resultSetLoaded);
        const int wang = s.lineOf(u"王小明"_s);
        // The dataset is moved to 王小明 first, so a click on the title row, which picks no line,
        // still loads his record.
        s.t.store->caseRecords().moveTo(wang);
        Screen::click(s.cases(), onTitleRow ? -1 : wang, Qt::MouseButton(button));
        // Whichever button or spot is clicked, his record loads exactly once, with his two result
        // sets and twenty items.
        QCOMPARE(caseLoaded.count(), 1);
        QCOMPARE(s.listed(s.views->resultSetList, 0), QStringList({u"0001"_s, u"0002"_s}));
        QCOMPARE(s.views->resultGrid->model()->rowCount(), 20);

        Screen::click(s.views->resultSetList, onTitleRow ? -1 : 1, Qt::MouseButton(button));
        if (button == Qt::RightButton) {
            QTRY_VERIFY(s.views->resultSetMenu->isVisible()); // the menu opens after the click
            s.views->resultSetMenu->close();
        }
        QCOMPARE(setLoaded.count(), 1);
        QCOMPARE(s.listed(s.views->resultGrid, 0), caserecords::catalogueCodes()); // WBC to "P-LCR ", as stored
        // The items listed belong to the set now current.
        QCOMPARE(s.t.store->resultItems().text(u"hao"_s), s.t.store->resultSets().text(u"id"_s));
        QCOMPARE(s.t.store->resultSets().text(u"id2"_s), onTitleRow ? u"0001"_s : u"0002"_s);
    }

    // However the current case record changes, the result sets and items follow it: the arrow keys,
    // 新建病历 (nothing yet) and deleting the record (the next one's).
    void theListsFollowTheCurrentCaseRecord()
    {
        Screen s;
        // A click loads 王小明 first.
        Screen::click(s.cases(), s.lineOf(u"王小明"_s));
        QCOMPARE(s.listed(s.views->resultSetList, 0), (QStringList{u"0001"_s, u"0002"_s}));
        QSignalSpy followed(s.views, &cbc::RecordViews::resultsFollowed);
        s.cases()->setFocus();
        // The test does not fix the list order, so the key is chosen to move from 王小明's line
        // toward 赵四's.
        QTest::keyClick(s.cases(), s.lineOf(u"赵四"_s) > s.lineOf(u"王小明"_s) ? Qt::Key_Down : Qt::Key_Up);
        QCOMPARE(s.views->patientPanel->nameBox->text(), u"赵四"_s);
        QCOMPARE(s.listed(s.views->resultSetList, 0), QStringList{u"0003"_s});
        QCOMPARE(s.views->resultGrid->model()->rowCount(), 20);
        QCOMPARE(s.t.store->resultItems().text(u"hao"_s), s.t.store->resultSets().text(u"id"_s));
        QVERIFY(followed.count() >= 1);

        // A new record has no result sets yet, so both the result set list and the items grid are
        // empty.
        s.views->newCaseRecord();
        QCOMPARE(s.views->resultSetList->model()->rowCount(), 0);
        QCOMPARE(s.views->resultGrid->model()->rowCount(), 0);

        Screen::click(s.cases(), s.lineOf(u"王小明"_s));
        // Answers Yes to the delete question.
        MessageBoxCatcher yes{QMessageBox::Yes};
        s.views->deleteCaseRecord();
        const QString next = s.views->patientPanel->nameBox->text();
        QVERIFY(next != u"王小明"_s);
        // There are now three records, so the next one is either 赵四 with 0003 or the blank new
        // record, which has no sets.
        QCOMPARE(s.listed(s.views->resultSetList, 0), next == u"赵四"_s ? QStringList{u"0003"_s} : QStringList{});
    }

    void searchPageFilters_data()
    {
        QTest::addColumn<QString>("tick");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("found");
        // With the name box unticked its text is ignored and both records come back.
        QTest::newRow("unticked name with text") << QString() << u"赵"_s << QStringList{u"王小明"_s, u"赵四"_s};
        QTest::newRow("name contains") << u"name"_s << u"小"_s << QStringList{u"王小明"_s};
        // The department is matched as a whole value, so 内 alone finds neither record.
        QTest::newRow("department exact") << u"department"_s << u"内"_s << QStringList{};
        // The apostrophe must not break the search: no message box comes up and nothing is found.
        QTest::newRow("apostrophe") << u"department"_s << u"o'neil"_s << QStringList{};
    }
    void searchPageFilters()
    {
        QFETCH(QString, tick);
        QFETCH(QString, text);
        QFETCH(QStringList, found);
        Screen s;
        cbc::SearchPage *page = s.views->searchPage;
        page->nameBox->setText(text);
        page->departmentBox->setCurrentText(text);
        // Only the box named by the row is ticked; an empty tick leaves both unticked.
        page->nameTick->setChecked(tick == u"name"_s);
        page->departmentTick->setChecked(tick == u"department"_s);
        MessageBoxCatcher catcher;
        QTest::mouseClick(page->searchButton, Qt::LeftButton);
        // The search raised no message box.
        QVERIFY(catcher.texts().isEmpty());
        QStringList names = s.listed(s.cases(), 2);
        names.sort();
        QCOMPARE(names, found);
    }

    // Typed details are not dropped silently by 查询 or a click on another case record: 保存 stores
    // them, 不保存 drops them, 取消 keeps them typed and the record current.
    void leavingUnsavedTypingAsks_data()
    {
        QTest::addColumn<bool>("bySearch");
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("stored");
        QTest::addColumn<bool>("stillTyped");
        for (const bool bySearch : {true, false}) {
            const char *how = bySearch ? "查询" : "click";
            QTest::addRow("%s, save", how) << bySearch << u"保存"_s << 1 << false;
            QTest::addRow("%s, do not save", how) << bySearch << u"不保存"_s << 0 << false;
            QTest::addRow("%s, cancel", how) << bySearch << u"取消"_s << 0 << true;
        }
    }
    void leavingUnsavedTypingAsks()
    {
        QFETCH(bool, bySearch);
        QFETCH(QString, button);
        QFETCH(int, stored);
        QFETCH(bool, stillTyped);
        Screen s;
        Screen::click(s.cases(), s.lineOf(u"王小明"_s));
        QSignalSpy searched(s.views, &cbc::RecordViews::searched);
        // Typing into the name box puts the current record into editing.
        QTest::keyClicks(s.views->patientPanel->nameBox, u"xyz"_s);
        // Each question is answered with the button whose text the row names.
        MessageBoxAnswerer answerer(button);
        if (bySearch)
            QTest::mouseClick(s.views->searchPage->searchButton, Qt::LeftButton);
        else
            Screen::click(s.cases(), s.lineOf(u"赵四"_s));
        // Leaving asks exactly one question.
        QCOMPARE(answerer.texts(), QStringList{u"保存修改？"_s});
        QCOMPARE(s.count(u"x"_s, u"name LIKE '%xyz%'"_s), stored);
        QCOMPARE(s.t.store->caseRecords().isEditing(), stillTyped);
        // After 保存 by 查询 the search lists the stored name, so the box still shows xyz; after a
        // click it shows 赵四 unless cancelled.
        QCOMPARE(s.views->patientPanel->nameBox->text().contains(u"xyz"_s), stillTyped || (bySearch && stored));
        if (bySearch)
            QCOMPARE(searched.count(), stillTyped ? 0 : 1);
        else
            QCOMPARE(s.views->patientPanel->nameBox->text() == u"赵四"_s, !stillTyped);
    }

    void newCaseRecordThenSave()
    {
        Screen s;
        QSignalSpy enabled(s.views, &cbc::RecordViews::canCreateCaseRecordChanged);
        s.views->newCaseRecord();
        QCOMPARE(enabled.count(), 1);
        // Creating is disabled while the new record is unsaved.
        QCOMPARE(enabled.last().first().toBool(), false);
        cbc::PatientPanel *panel = s.views->patientPanel;
        QCOMPARE(panel->nameBox->text(), QString());
        QCOMPARE(panel->dateBox->text(), cbc::dayText(QDate::currentDate()));
        QCOMPARE(s.cases()->currentIndex().row(), 2); // the new line is listed and highlighted
        QTest::keyClicks(panel->nameBox, u"Li Si"_s);
        panel->sexBox->setCurrentIndex(1);
        // QComboBox emits activated only on user interaction, so the test emits it by hand as a
        // pick by the operator would.
        emit panel->sexBox->activated(1);
        QTest::keyClicks(panel->ageBox, u"42"_s);
        s.views->save();
        QCOMPARE(enabled.last().first().toBool(), true);
        // Index 1 of the sex box is stored as 女, and the date is stored as the current date in ISO
        // form.
        QCOMPARE(s.count(u"x"_s, u"name = 'Li Si' AND sex = '女' AND age = '42' AND \"date\" = '%1'"_s.arg(
                                   QDate::currentDate().toString(Qt::ISODate))),
                 1);
    }

    void deleteCaseRecordAsksFirst_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("recordsLeft");
        // Only Yes deletes; No and Cancel both keep the two records.
        QTest::newRow("yes") << int(QMessageBox::Yes) << 1;
        QTest::newRow("no") << int(QMessageBox::No) << 2;
        QTest::newRow("cancel") << int(QMessageBox::Cancel) << 2;
    }
    void deleteCaseRecordAsksFirst()
    {
        QFETCH(int, answer);
        QFETCH(int, recordsLeft);
        Screen s;
        MessageBoxCatcher catcher{QMessageBox::StandardButton(answer)};
        // Deletes the record that is current after the search, with no click first.
        s.views->deleteCaseRecord();
        QCOMPARE(catcher.texts(), QStringList{u"你真的想删除当前病历吗?"_s});
        QCOMPARE(s.count(u"x"_s), recordsLeft);
        QCOMPARE(s.cases()->model()->rowCount(), recordsLeft);
        QCOMPARE(s.count(u"shuju"_s), 3); // result sets stay stored
    }

    void datePickerOnAnEmptyListStoresARecordOfThatDay()
    {
        Screen s;
        // A single day with no record empties the case list.
        s.views->searchPage->setRange(QDate(2001, 1, 1), QDate(2001, 1, 1));
        s.views->search();
        QCOMPARE(s.cases()->model()->rowCount(), 0);
        // Picking a date on the empty list stores a new record of only that date at once, and the
        // date box shows it.
        s.views->patientPanel->datePicker->setDate(QDate(2026, 11, 30));
        QCOMPARE(s.count(u"x"_s, u"\"date\" = '2026-11-30' AND name IS NULL"_s), 1);
        QCOMPARE(s.views->patientPanel->dateBox->text(), cbc::dayText(QDate(2026, 11, 30)));
    }

    // A correction is flagged again by the item's range and marked in the grid; 保存 says so.
    void correctedValueIsFlaggedAgainAndMarked()
    {
        Screen s;
        QSignalSpy status(s.views, &cbc::RecordViews::status);
        Screen::click(s.cases(), s.lineOf(u"王小明"_s));
        Screen::click(s.views->resultSetList, 0);
        Screen::click(s.views->resultGrid, 0); // WBC, flagged ↑
        QLineEdit *value = s.views->resultEditStrip->valueBox;
        value->selectAll();
        QTest::keyClicks(value, u"6.0"_s);
        QTest::mouseClick(s.views->resultEditStrip->saveButton, Qt::LeftButton);
        QCOMPARE(s.count(u"bl_suju"_s, u"name = 'WBC' AND jiegou = '6.0' AND fx IS NULL"_s), 1);
        // Column 2 shows the value followed by " *", marking the correction; column 3, the flag,
        // is empty because 6.0 is in range.
        QCOMPARE(s.views->resultGrid->model()->index(0, 2).data().toString(), u"6.0 *"_s);
        QCOMPARE(s.views->resultGrid->model()->index(0, 3).data().toString(), QString());
        // 保存 reports exactly one status message.
        QCOMPARE(status.count(), 1);
        QCOMPARE(status.last().first().toString(), u"已保存"_s);
    }

    // 删除 of a result set asks first, naming the patient and the sample number; only 是 deletes.
    void deletingAResultSetAsksFirst_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<int>("items");
        // Yes removes 0001 and its twenty items, leaving 40.
        QTest::newRow("yes") << int(QMessageBox::Yes) << QStringList{u"0002"_s} << 40;
        // No keeps both sets and all sixty items.
        QTest::newRow("no") << int(QMessageBox::No) << QStringList{u"0001"_s, u"0002"_s} << 60;
    }
    void deletingAResultSetAsksFirst()
    {
        QFETCH(int, answer);
        QFETCH(QStringList, listed);
        QFETCH(int, items);
        Screen s;
        Screen::click(s.cases(), s.lineOf(u"王小明"_s));
        Screen::click(s.views->resultSetList, 0);
        QSignalSpy deleted(s.views, &cbc::RecordViews::resultSetDeleted);
        MessageBoxCatcher catcher{QMessageBox::StandardButton(answer)};
        // Triggers the delete action directly, as the list's menu would.
        s.views->deleteResultSetAction->trigger();
        QCOMPARE(catcher.texts().size(), 1);
        // The question names both the patient and the sample number of the current set.
        QVERIFY2(catcher.texts().at(0).contains(u"王小明"_s) && catcher.texts().at(0).contains(u"0001"_s),
                 qPrintable(catcher.texts().at(0)));
        QCOMPARE(s.listed(s.views->resultSetList, 0), listed);
        QCOMPARE(s.count(u"bl_suju"_s), items);
        QCOMPARE(deleted.count(), answer == QMessageBox::Yes ? 1 : 0);
        if (answer == QMessageBox::Yes)
            QCOMPARE(s.views->resultGrid->model()->rowCount(), 0);
    }

    // 审核 beside the list and in its menu reviews the clicked result set as the signed-in user; the
    // line then names the reviewer until a correction takes the review back.
    void reviewFromTheResultSetList()
    {
        Screen s;
        cbc::UserAccounts users(*s.t.store);
        // Users are added by an administrator; afterwards the store's current user is switched by
        // name, with no passwords asked.
        signInAs(*s.t.store, u"管理"_s); // users are added by an administrator
        users.addUser(u"李审核"_s, u"password-2"_s, u"审核"_s);
        users.addUser(u"张检验"_s, u"password-3"_s, u"检验"_s);
        // Column 3 of the result set list shows 未审核, or the reviewer's name once a set is
        // reviewed.
        const int stateColumn = 3;
        Screen::click(s.cases(), s.lineOf(u"王小明"_s));
        QCOMPARE(s.listed(s.views->resultSetList, stateColumn), (QStringList{u"未审核"_s, u"未审核"_s}));

        QSignalSpy failures(s.views, &cbc::RecordViews::failed);
        s.t.store->setCurrentUser(u"张检验"_s);
        // A 检验 user may not review: exactly one failure is reported, and its text says 权限不足.
        QTest::mouseClick(s.views->reviewButton, Qt::LeftButton);
        QCOMPARE(failures.size(), 1);
        QVERIFY2(failures[0][0].toString().contains(u"权限不足"_s), qPrintable(failures[0][0].toString()));

        s.t.store->setCurrentUser(u"李审核"_s);
        // The reviewer clicks the second line and reviews it through the menu action; only that
        // line changes.
        Screen::click(s.views->resultSetList, 1);
        s.views->reviewResultSetAction->trigger();
        QCOMPARE(s.listed(s.views->resultSetList, stateColumn), (QStringList{u"未审核"_s, u"李审核"_s}));

        // The second set is still current, so this correction is on the reviewed set, and saving
        // it returns that line to 未审核.
        Screen::click(s.views->resultGrid, 0);
        QLineEdit *value = s.views->resultEditStrip->valueBox;
        value->selectAll();
        QTest::keyClicks(value, u"6.0"_s);
        QTest::mouseClick(s.views->resultEditStrip->saveButton, Qt::LeftButton);
        QCOMPARE(s.listed(s.views->resultSetList, stateColumn), (QStringList{u"未审核"_s, u"未审核"_s}));
        // No new failure: saving the correction is allowed.
        QCOMPARE(failures.size(), 1);
    }
};

QTEST_MAIN(TestRecordViews)
#include "test_recordviews.moc"
