#pragma once

#include "records/recordediting.h"
#include "records/recordfollower.h"

#include <QObject>

class QAction;
class QMenu;
class QPushButton;
class QWidget;

namespace cbc {

class DatasetGrid;
class HistoryViews;
class PatientHistoryViews;
class PatientPanel;
class ResultEditStrip;
class SearchPage;
class DataStore;

// The operator's views of the case records: the search page with the case-record list, the patient
// panel, the result-set list with its menu, the result edit strip and the result grid, and what a
// click or a command in them does. The window places the views and draws the histograms when told.
class RecordViews : public QObject
{
    Q_OBJECT

public:
    RecordViews(DataStore &store, QWidget *parent);

    RecordEditing &editing() { return m_editing; }

    SearchPage *searchPage;           // TabSheet2 with DBGrid3
    PatientPanel *patientPanel;       // Panel1
    DatasetGrid *resultSetList;       // DBGrid1
    QMenu *resultSetMenu;             // PopupMenu1
    QAction *deleteResultSetAction;   // shanchu, 删除
    QAction *reviewResultSetAction;   // 审核 in the result-set list's menu
    QAction *acknowledgeCriticalAction; // 危急值已通知… in the result-set list's menu
    QPushButton *reviewButton;        // 审核 beside the result-set list
    ResultEditStrip *resultEditStrip; // Panel4
    DatasetGrid *resultGrid;          // DBGrid2
    HistoryViews *history;            // 修改记录 in the case-record list and the result grid
    PatientHistoryViews *patientHistory; // 历史结果, the Δ marks and 趋势图 of the result grid

    void search();                                 // Button1Click, 查询
    void caseRecordListReleased();                 // DBGrid3MouseUp
    void resultSetListReleased();                  // DBGrid1MouseUp
    void newCaseRecord();                          // ToolButton2Click, 新建病历
    void save();                                   // ToolButton3Click, 保存
    void deleteCaseRecord();                       // ToolButton4Click, 删除 after the question
    void datePickerChanged(const QDate &day);      // DateTimePicker1Change
    void deleteResultSet();                        // shanchuClick
    void saveResultItem();                         // Button14Click
    void reviewResultSet();                        // 审核

    // Asks "保存修改？" when the current case record holds typed details not yet stored: 保存 stores
    // them, 不保存 drops them; false when the operator cancels or storing fails.
    bool settleCaseRecordChanges();

signals:
    // The case records of a search are listed: the window reloads and draws the first result set.
    void searched();
    // A case record was clicked and its lists loaded: the window redraws the histograms.
    void caseRecordLoaded();
    // A result set was clicked and its items listed: the window saves its texts and redraws.
    void resultSetLoaded();
    void canCreateCaseRecordChanged(bool enabled);
    // The lists now show the current case record's results, or nothing: the window draws them anew.
    void resultsFollowed();
    // A result set was deleted: its charts and pictures are cleared.
    void resultSetDeleted();
    // A line for the status bar, such as "已保存".
    void status(const QString &text);
    // 危急值已通知… of the current result set: the window asks whom the operator told.
    void criticalAcknowledgementWanted();
    // A command failed; the text is the error's own, for a message box.
    void failed(const QString &text);

private:
    void createResultLists(DataStore &store, QWidget *parent);
    bool run(const std::function<void()> &command);

    QWidget *m_parent;
    RecordEditing m_editing;
    RecordFollower m_follower;
};

} // namespace cbc
