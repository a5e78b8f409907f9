/*
 * Creates the record views and routes operator actions to RecordEditing. The constructor builds
 * the search page, the patient panel, the result lists and the two history helpers, then connects
 * buttons, menu actions and grid clicks to the slots. Each slot runs its RecordEditing call
 * through run, which reports errors as failed and returns whether the command went through. Only
 * after that does it emit the signal that tells the window what to redraw. Before a search, and
 * through the case-record list's leave check, settleCaseRecordChanges asks whether to store typed
 * details.
 */
#include "records/ui/recordviews.h"

#include "db/tables.h"
#include "common/error.h"
#include "records/criticalvalues.h"
#include "records/datastore.h"
#include "common/dayformat.h"
#include "db/tables.h"
#include "records/ui/datasetgrid.h"
#include "records/ui/historyviews.h"
#include "records/ui/patienthistoryviews.h"
#include "records/ui/patientpanel.h"
#include "records/ui/resulteditstrip.h"
#include "records/ui/searchpage.h"

#include <QAction>
#include <QDateEdit>
#include <QFont>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace cbc {

namespace ResultSet = tables::ResultSet;
namespace ResultItem = tables::ResultItem;

namespace {
// Must stay the index of 项目名 in the result grid's column list, since that column is the one set to
// stretch.
constexpr int kResultNameColumn = 1; // 项目名 of the result grid
} // namespace

RecordViews::RecordViews(DataStore &store, QWidget *parent)
    : QObject(parent)
    , m_parent(parent)
    , m_editing(store)
    , m_follower(store)
{
    searchPage = new SearchPage(store.caseRecords(), parent);
    patientPanel = new PatientPanel(store.caseRecords(), parent);
    createResultLists(store, parent);
    // Both history helpers take resultGrid, so createResultLists must run before them.
    // PatientHistoryViews also takes the HistoryViews, whose correction notes it falls back to.
    history = new HistoryViews(store, searchPage->caseRecordList, resultGrid, parent);
    patientHistory = new PatientHistoryViews(store, resultGrid, history, parent);

    connect(searchPage->searchButton, &QPushButton::clicked, this, &RecordViews::search);
    connect(searchPage->caseRecordList, &DatasetGrid::mouseReleased, this, &RecordViews::caseRecordListReleased);
    connect(resultSetList, &DatasetGrid::mouseReleased, this, &RecordViews::resultSetListReleased);
    connect(deleteResultSetAction, &QAction::triggered, this, &RecordViews::deleteResultSet);
    connect(reviewResultSetAction, &QAction::triggered, this, &RecordViews::reviewResultSet);
    connect(reviewButton, &QPushButton::clicked, this, &RecordViews::reviewResultSet);
    connect(acknowledgeCriticalAction, &QAction::triggered, this, &RecordViews::criticalAcknowledgementWanted);
    connect(patientPanel, &PatientPanel::dateChosen, this, &RecordViews::datePickerChanged);
    connect(resultEditStrip->saveButton, &QPushButton::clicked, this, &RecordViews::saveResultItem);
    connect(&m_editing, &RecordEditing::canCreateCaseRecordChanged, this, &RecordViews::canCreateCaseRecordChanged);
    connect(history, &HistoryViews::failed, this, &RecordViews::failed);
    connect(patientHistory, &PatientHistoryViews::failed, this, &RecordViews::failed);
    connect(&m_follower, &RecordFollower::followed, this, &RecordViews::resultsFollowed);
    connect(&m_follower, &RecordFollower::failed, this, &RecordViews::failed);
    // Registers settleCaseRecordChanges as the case-record list's leave check, so unsaved details
    // are asked about there as well.
    searchPage->caseRecordList->setLeaveCheck([this] { return settleCaseRecordChanges(); });
}

// Returns true when there is nothing to settle, when the changes are dropped, or when storing
// succeeds.
bool RecordViews::settleCaseRecordChanges()
{
    bool unsaved = false;
    // If the check itself fails, the error is reported and unsaved stays false, so the caller goes
    // ahead.
    run([&] { unsaved = m_editing.caseRecordHasUnsavedChanges(); });
    if (!unsaved)
        return true;
    // The box takes its title from the parent's window when there is a parent.
    QMessageBox question(QMessageBox::Question, m_parent ? m_parent->window()->windowTitle() : QString(), u"保存修改？"_s,
                         QMessageBox::NoButton, m_parent);
    QPushButton *store = question.addButton(u"保存"_s, QMessageBox::AcceptRole);
    QPushButton *drop = question.addButton(u"不保存"_s, QMessageBox::DestructiveRole);
    question.addButton(u"取消"_s, QMessageBox::RejectRole);
    // 保存 is the default, so Enter stores the changes.
    question.setDefaultButton(store);
    question.exec();
    if (question.clickedButton() == drop) {
        m_editing.discardCaseRecordChanges();
        return true;
    }
    // 取消, or closing the box, ends here and returns false, so the caller stays on the record.
    if (question.clickedButton() != store)
        return false;
    // saved becomes true only if save returns without error, so a failed save also keeps the
    // operator on the record.
    bool saved = false;
    run([&] {
        m_editing.save(QDate::currentDate());
        saved = true;
        emit status(u"已保存"_s);
    });
    return saved;
}

void RecordViews::createResultLists(DataStore &store, QWidget *parent)
{
    GridColumn reviewState(u"审核"_s, ResultSet::reviewedBy);
    // A result set with no reviewer shows 未审核 instead of a blank cell.
    reviewState.whenEmpty = u"未审核"_s;
    // Measured while a control rejection stood without a corrective action.
    GridColumn controlState(u"质控"_s, ResultSet::qcOutOfControl);
    // A stored 1 shows the 质控失控期间检测 text, and a stored 0 shows blank.
    controlState.shownAs = {{u"1"_s, u"质控失控期间检测"_s}, {u"0"_s, QString()}};
    resultSetList = new DatasetGrid(store.resultSets(),
                                    {{u"ID"_s, ResultSet::sampleId, 120},
                                     {u"项目"_s, ResultSet::note, 180},
                                     {u"日期"_s, ResultSet::date, 180},
                                     reviewState,
                                     {u"危急值"_s, ResultSet::critical},
                                     controlState},
                                    parent);
    resultSetList->setObjectName(u"DBGrid1"_s);
    // A result set whose critical values nobody was told of yet stands out in the list.
    resultSetList->datasetModel().setAlert(ResultSet::critical, criticalWaitingText());
    // The result-set list keeps a fixed 189-pixel height; the result grid below takes the rest.
    resultSetList->setFixedHeight(189);
    resultSetMenu = new QMenu(resultSetList);
    resultSetMenu->setObjectName(u"PopupMenu1"_s);
    deleteResultSetAction = resultSetMenu->addAction(u"删除"_s);
    deleteResultSetAction->setObjectName(u"shanchu"_s);
    reviewResultSetAction = resultSetMenu->addAction(u"审核"_s);
    reviewResultSetAction->setObjectName(u"reviewResultSet"_s);
    acknowledgeCriticalAction = resultSetMenu->addAction(u"危急值已通知…"_s);
    acknowledgeCriticalAction->setObjectName(u"acknowledgeCritical"_s);
    resultSetList->setContextMenu(resultSetMenu);
    reviewButton = new QPushButton(u"审核"_s, parent);
    reviewButton->setObjectName(u"reviewButton"_s);
    reviewButton->setToolTip(u"当前结果记录审核通过，以当前用户的名义"_s);

    // The edit strip works on the same result-items dataset as the result grid, so both show the
    // current item.
    resultEditStrip = new ResultEditStrip(store.resultItems(), parent);

    const QColor lightOrange(255, 203, 151);
    GridColumn value(u"结果"_s, ResultItem::value, 0, {}, true);
    // A value that has a correction note gets the mark shown.
    value.markWhenNoted = true; // a corrected value: "9.5 *"
    resultGrid = new DatasetGrid(store.resultItems(),
                                 {{u" "_s, ResultItem::code, 55, lightOrange},
                                  {u"项目名"_s, ResultItem::name},
                                  value,
                                  {u"↑↓"_s, ResultItem::flag, 0, {}, true},
                                  {u"单位"_s, ResultItem::unit},
                                  {u"正常值参考范围"_s, ResultItem::range, 120},
                                  {u"hao"_s, ResultItem::resultSet, 55},
                                  {u"ID"_s, ResultItem::key}},
                                 parent);
    resultGrid->setObjectName(u"DBGrid2"_s);
    resultGrid->datasetModel().setFlagField(ResultItem::flag);
    resultGrid->verticalHeader()->hide();
    resultGrid->setStyleSheet(u"QTableView { background: rgb(242,242,253); }"
                              "QHeaderView::section { background: rgb(64,128,128); color: white; border: 0;"
                              " border-right: 1px solid rgb(242,242,253); padding: 0 1px; }"_s);
    // The named face where it is installed, else a CJK face that is.
    QFont titleFont(u"思源黑体 CN Regular"_s);
    // The families are tried in order, so the first one installed is used.
    titleFont.setFamilies({u"思源黑体 CN Regular"_s, u"Source Han Sans CN"_s, u"Noto Sans CJK SC"_s,
                           u"WenQuanYi Micro Hei"_s, u"Microsoft YaHei"_s});
    titleFont.setPixelSize(16);
    QHeaderView *titles = resultGrid->horizontalHeader();
    titles->setFont(titleFont);
    titles->setDefaultAlignment(Qt::AlignCenter);
    // The 20 items fit the left panel without scrolling sideways: the open columns are as wide as
    // their titles and values (the header's default minimum, the widest glyph of its CJK face, wasted
    // some 20 pixels on each), and 项目名 takes the rest, putting a long name on a second line rather
    // than cutting it off.
    titles->setMinimumSectionSize(QFontMetrics(titleFont).horizontalAdvance(u"ID"_s) + 8);
    titles->setSectionResizeMode(kResultNameColumn, QHeaderView::Stretch);
    resultGrid->setWordWrap(true);
    // Rows grow to fit a name wrapped onto a second line.
    resultGrid->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // With 项目名 stretching and wrapping, the columns fit the width, so no horizontal scroll bar is
    // shown.
    resultGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

bool RecordViews::run(const std::function<void()> &command)
{
    // Returns what runGuarded returns; deleteResultSet emits resultSetDeleted only when this is
    // true.
    return runGuarded(command, [this](const QString &text) { emit failed(text); });
}

void RecordViews::search()
{
    // Unsaved details are settled before the search replaces the list; cancelling stops the
    // search.
    if (!settleCaseRecordChanges())
        return;
    run([this] {
        m_editing.search(searchPage->search());
        // searched is emitted inside run, after search, so it is sent only if search did not
        // throw.
        emit searched();
    });
}

void RecordViews::caseRecordListReleased()
{
    run([this] {
        m_editing.caseRecordClicked();
        // Like the other slots, caseRecordLoaded follows the click only when caseRecordClicked did
        // not throw.
        emit caseRecordLoaded();
    });
}

void RecordViews::resultSetListReleased()
{
    run([this] {
        m_editing.resultSetClicked();
        // resultSetLoaded tells the window the items are listed, and only after resultSetClicked
        // succeeded.
        emit resultSetLoaded();
    });
}

void RecordViews::newCaseRecord()
{
    // The new case record takes today's date.
    run([this] { m_editing.newCaseRecord(QDate::currentDate()); });
}

void RecordViews::save()
{
    run([this] {
        // Returns whether sex or age changed; only then is a rejudgement offered.
        const bool patientChanged = m_editing.saveChangedPatientOfResults(QDate::currentDate());
        // 已保存 is shown before the question, because the save has already gone through.
        emit status(u"已保存"_s);
        if (!patientChanged)
            return;
        const auto answer = QMessageBox::question(m_parent, m_parent ? m_parent->window()->windowTitle() : QString(),
                                                  u"性别或年龄已修改。是否按新的性别和年龄重新判断该病历的检验结果？"_s,
                                                  QMessageBox::Yes | QMessageBox::No);
        // Anything but Yes keeps the stored flags as they are.
        if (answer != QMessageBox::Yes)
            return;
        // The count of items whose flag or range changed picks the message: 3 gives the count
        // text, 0 the unchanged text.
        const int changed = m_editing.rejudgeCurrentCaseRecord();
        // The case record's lists are redrawn, because the flags may have changed.
        emit caseRecordLoaded();
        QMessageBox::information(m_parent, m_parent ? m_parent->window()->windowTitle() : QString(),
                                 changed ? u"已重新判断，%1 个项目的结果标记或参考范围已改变"_s.arg(changed)
                                         : u"已重新判断，结果标记没有改变"_s);
    });
}

void RecordViews::deleteCaseRecord()
{
    // Only Yes deletes; No, Cancel and closing the box do nothing.
    const auto answer = QMessageBox::information(m_parent, m_parent ? m_parent->window()->windowTitle() : QString(),
                                                 u"你真的想删除当前病历吗?"_s,
                                                 QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (answer == QMessageBox::Yes)
        run([this] { m_editing.deleteCaseRecord(); });
}

void RecordViews::datePickerChanged(const QDate &day)
{
    // The date box shows the picker's day, so a typed date does not overrule it when posted.
    patientPanel->dateBox->setText(dayText(day));
    // The change goes to RecordEditing after the box already shows the new day.
    run([this, day] { m_editing.changeDate(day); });
}

void RecordViews::deleteResultSet()
{
    QString question;
    // The question text comes from RecordEditing; if building it fails, nothing is asked and
    // nothing is deleted.
    if (!run([&] { question = m_editing.deleteResultSetQuestion(); }))
        return;
    const auto answer = QMessageBox::question(m_parent, m_parent ? m_parent->window()->windowTitle() : QString(), question,
                                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;
    // resultSetDeleted is emitted only after a successful delete, so the charts are cleared only
    // once the set is gone.
    if (run([this] { m_editing.deleteResultSet(); }))
        emit resultSetDeleted();
}

void RecordViews::saveResultItem()
{
    run([this] {
        m_editing.saveResultItem();
        // 已保存 appears only after saveResultItem returns without error.
        emit status(u"已保存"_s);
    });
}

void RecordViews::reviewResultSet()
{
    // The menu action and the button beside the list both reach this slot.
    run([this] { m_editing.reviewResultSet(); });
}

} // namespace cbc
