#pragma once

#include "common/datafolder.h"

#include <QMainWindow>
#include <memory>

class QDateEdit;
class QFrame;
class QLabel;
class QTabWidget;

namespace cbc {

class AboutBox;
class ChartColumn;
class HistogramActions;
class ImportStation;
class DatasetGrid;
struct ResultSet;
class LoginWindow;
class MainToolBar;
class RecordViews;
class SearchPage;
class DataStore;
class DailyBackup;
class BackupIndicator;
class ControlBanner;
class QualityControlPage;

// The main window: a frame around the regions of the workstation. Commands start here and
// delegate to the subsystems; the window itself holds no logic of its own.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    // How long closing waits for the daily backup before giving it up; giving it up (the step
    // interrupted, its part file removed) takes a few hundred ms more on a large file, so that closing
    // is held for the backup no longer than 2 s in all.
    static constexpr int kBackupWaitAtExitMs = 1500;

    explicit MainWindow(DataFolder folder, QWidget *parent = nullptr);
    ~MainWindow() override;

    // Start-up creates the data store, the login and the about box after this window.
    void attach(DataStore *store, QDialog *settings, LoginWindow *login, AboutBox *about);

    MainToolBar *toolBar() const { return m_toolBar; }
    SearchPage *searchPage() const { return m_searchPage; }
    QualityControlPage *qualityControlPage() const { return m_qualityControl; }
    QWidget *qualityControlTab() const { return m_qualityControlTab; }
    ControlBanner *controlBanner() const { return m_controlBanner; }
    QTabWidget *pages() const { return m_pages; }

    // The first showing: hide the working pages, set the date pickers, log in, search.
    void startSession(); // FormShow

    RecordViews *recordViews() const { return m_records; }

    void searchCaseRecords(); // Button1Click: search
    void createCaseRecord(); // ToolButton2Click: 新建病历
    void saveCaseRecord();   // ToolButton3Click: 保存
    void deleteCaseRecord(); // ToolButton4Click: 删除 the case record
    void startReceiving();   // ToolButton1Click: Start, open the serial port named in the settings
    void stopReceiving();    // ToolButton7Click: Stop, close it
    void exitProgram();      // ToolButton5Click
    void openSettings();     // ToolButton6Click
    void previewReport();    // ToolButton8Click: print preview of the report
    void showAbout();        // ToolButton9Click
    // 注销: pending changes saved or dropped as the operator answers, then the login window again;
    // the window's records stay hidden until someone signs in. An import under way goes on.
    void signOut();

    // A line for the status bar from the start-up, such as the data folder's narrowed rights.
    void setStartNote(const QString &note) { m_startNote = note; }

    // The import of analyzer transmissions, its serial link, Start and Stop.
    ImportStation &station() { return *m_station; }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void connectRecordViews();
    void drawAfterCaseRecordClick();
    void drawAfterResultSetClick();
    void drawFollowedResults();
    void clearDeletedResultSet();
    QWidget *createLeftPanel();
    QWidget *createChartColumn();
    QWidget *createPages();
    void connectCommands();
    void createImportStation();
    void showResultSet(const ResultSet &resultSet);
    void warnAboutSampleClash(qint64 resultSetId);
    // A result set with critical values opens a message that stays until someone acknowledges it.
    void showCriticalValueMessage(const ResultSet &resultSet, const QString &critical);
    void refreshResultSetLists(const ResultSet &resultSet);
    // 危急值已通知… of the result-set list: the message again for the current result set.
    void acknowledgeCurrentCriticalValues();
    QString currentCaseRecordNo() const;
    void createDailyBackup();
    bool settleImportBeforeClose();
    // Asks whether to store the changes the datasets hold unsaved; false when the operator cancels
    // or storing fails.
    bool settlePendingChanges();
    bool signIn();
    void createFileMenu();
    void startDailyBackup();

    DataFolder m_folder;
    DataStore *m_store = nullptr;
    QDialog *m_settingsDialog = nullptr; // Form1: settings dialog
    LoginWindow *m_loginWindow = nullptr; // Form5: login window
    AboutBox *m_aboutBox = nullptr; // Form6: about box
    bool m_shown = false;

    MainToolBar *m_toolBar = nullptr; // ToolBar1
    RecordViews *m_records = nullptr; // the patient panel, the lists and the search page
    QWidget *m_resultsPanel = nullptr; // Panel5: result-set list, result edit boxes, result items
    ChartColumn *m_chartColumn = nullptr; // Panel2
    std::unique_ptr<HistogramActions> m_histograms;
    QTabWidget *m_pages = nullptr; // PageControl1
    SearchPage *m_searchPage = nullptr;
    std::unique_ptr<ImportStation> m_station;
    QString m_recoveryNote; // what the start-up recovery found, shown after the login
    QLabel *m_linkState = nullptr; // the link's state in the status bar
    DailyBackup *m_dailyBackup = nullptr; // only on the embedded database: a server keeps its own copies
    BackupIndicator *m_backupIndicator = nullptr;
    bool m_closeAfterBackup = false;
    QString m_startNote;
    QualityControlPage *m_qualityControl = nullptr; // 质控
    QWidget *m_qualityControlTab = nullptr;         // the page's tab: the page in its scroll area
    QWidget *m_patientHistoryTab = nullptr;         // 历史结果 beside the result grid
    ControlBanner *m_controlBanner = nullptr;
};

} // namespace cbc
