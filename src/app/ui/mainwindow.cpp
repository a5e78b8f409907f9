#include "app/ui/mainwindow.h"

#include "app/ui/controlbanner.h"
#include "app/ui/helpmenu.h"
#include "app/ui/qualitycontrolpage.h"
#include "common/version.h"
#include "app/dailybackup.h"
#include "app/reportinputs.h"
#include "common/error.h"
#include "histogram/histogramfiles.h"
#include "analyzer/criticalitems.h"
#include "app/station/importstation.h"
#include "app/ui/backupindicator.h"
#include "histogram/ui/chartcolumn.h"
#include "histogram/ui/histogramactions.h"
#include "db/tables.h"
#include "records/caserecords.h"
#include "records/casesearch.h"
#include "records/criticalvalues.h"
#include "records/resultsets.h"
#include "records/resultsetlists.h"
#include "records/sampleclash.h"
#include "records/datastore.h"
#include "records/useraccounts.h"
#include "records/ui/datasetgrid.h"
#include "records/ui/patientpanel.h"
#include "records/ui/recordviews.h"
#include "records/ui/patienthistorypanel.h"
#include "records/ui/patienthistoryviews.h"
#include "records/ui/resulteditstrip.h"
#include "records/ui/searchpage.h"
#include "app/ui/aboutbox.h"
#include "app/ui/criticalmessage.h"
#include "app/ui/guard.h"
#include "app/ui/loginwindow.h"
#include "app/ui/maintoolbar.h"
#include "app/ui/outboxindicator.h"
#include "app/ui/csvexportaction.h"
#include "app/ui/pictures.h"
#include "app/ui/reportcommand.h"
#include "app/ui/screenfit.h"
#include "analyzer/catalogue.h"
#include "report/ui/reportpreview.h"

#include <QAction>
#include <QDateEdit>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QStatusBar>
#include <QCloseEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <utility>

using namespace Qt::StringLiterals;

namespace cbc {


MainWindow::~MainWindow() = default;

MainWindow::MainWindow(DataFolder folder, QWidget *parent)
    : QMainWindow(parent)
    , m_folder(std::move(folder))
{
    setObjectName(u"Form3"_s);
    setWindowTitle(u"血常规 V"_s + applicationVersion());
    setWindowIcon(pictures::applicationIcon());
    resize(1908, 1044);
    m_toolBar = new MainToolBar(this);
    addToolBar(Qt::TopToolBarArea, m_toolBar);
    statusBar()->setSizeGripEnabled(false);
    createFileMenu();
    connectCommands();
}

void MainWindow::createFileMenu()
{
    QMenu *file = menuBar()->addMenu(u"文件"_s);
    file->addAction(m_toolBar->signOutAction);
    file->addAction(m_toolBar->exitAction);
    addHelpMenu(this, m_toolBar->aboutAction);
}

void MainWindow::attach(DataStore *store, QDialog *settings, LoginWindow *login, AboutBox *about)
{
    m_store = store;
    m_settingsDialog = settings;
    m_loginWindow = login;
    m_aboutBox = about;

    auto *central = new QWidget(this);
    auto *column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_records = new RecordViews(*m_store, this);
    m_records->patientPanel->picture->setPixmap(pictures::laboratoryEmblem(QSize(133, 69)));
    m_controlBanner = new ControlBanner(m_store->db(), this);
    column->addWidget(m_controlBanner);
    column->addWidget(m_records->patientPanel);
    auto *regions = new QHBoxLayout;
    regions->setSpacing(2);
    regions->addWidget(createLeftPanel());
    regions->addWidget(createChartColumn());
    regions->addWidget(createPages(), 1);
    column->addLayout(regions, 1);
    keepChildrenWhole(*m_records->patientPanel);
    keepRowsInView(*m_records->resultGrid, kCatalogueSize);
    setCentralWidget(scrollWhenSmall(central, this));
    const Database &db = m_store->db();
    const ConnectionSpec &spec = db.spec();
    // A server database's name alone does not say which server several workstations share.
    QString where = db.onServer() ? u"数据库：%1（服务器 %2:%3）"_s.arg(spec.databaseName, spec.host).arg(spec.port)
                                  : u"数据库：%1"_s.arg(spec.describe());
    if (!m_startNote.isEmpty())
        where += u"；"_s + m_startNote;
    statusBar()->showMessage(where);
    createImportStation();
    connectRecordViews();
    createDailyBackup();
    statusBar()->addPermanentWidget(new OutboxIndicator(*m_store, this));
    addCsvExportAction(m_searchPage->caseRecordList, *m_store);
    m_toolBar->printPreviewAction->setEnabled(true);
}

void MainWindow::createDailyBackup()
{
    if (m_store->db().onServer())
        return;
    m_dailyBackup = new DailyBackup(
        DailyBackupSetup{m_folder.databaseFile(), m_folder.backupDir(), m_folder.backupFailureNote(),
                         [this] { return m_store->settings().text(tables::Settings::backupFolder); }},
        this);
    m_backupIndicator = new BackupIndicator(*m_dailyBackup, this);
    statusBar()->addPermanentWidget(m_backupIndicator);
    connect(m_dailyBackup, &DailyBackup::finished, this, [this] {
        if (m_closeAfterBackup)
            close();
    });
}

void MainWindow::startDailyBackup()
{
    if (!m_dailyBackup)
        return;
    // A backup that failed last time is said once more at the start, not only in the status bar then.
    const QString failure = m_dailyBackup->lastFailure();
    if (!failure.isEmpty()) {
        m_backupIndicator->showOutcome(false, u"上次自动备份失败：%1"_s.arg(failure));
        showMessage(this, u"上次自动备份失败：\n%1"_s.arg(failure));
    }
    guarded(this, [this] { m_dailyBackup->startIfDue(); });
}

// Closing ends no import half-way: its remaining stages run now and the result set is stored. Received
// data that could not be saved yet is tried once more; the operator may free space and retry, or stay.
bool MainWindow::settleImportBeforeClose()
{
    if (!m_station)
        return true;
    m_station->driver().finishNow();
    StagedImport &import = m_station->import();
    for (;;) {
        const bool saved = import.saveHeldCaptures();
        import.publish();
        if (saved)
            return true;
        const auto answer = QMessageBox::warning(
            this, windowTitle(),
            u"%1\n释放磁盘空间后点“重试”；点“放弃”则退出，这些数据将丢失；点“取消”不退出。"_s.arg(import.heldCapturesText()),
            QMessageBox::Retry | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Retry);
        if (answer == QMessageBox::Discard)
            return true;
        if (answer != QMessageBox::Retry)
            return false;
    }
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (m_records && !m_closeAfterBackup && !m_records->settleCaseRecordChanges()) {
        event->ignore();
        return;
    }
    if (!settleImportBeforeClose()) {
        event->ignore();
        return;
    }
    // At exit the day's backup is made when none was, and a backup in progress may finish, but the
    // window waits for it no longer than kBackupWaitAtExitMs: then it is given up, cleanly, and the
    // next start takes it again.
    if (m_dailyBackup && !m_closeAfterBackup) {
        bool started = false;
        guarded(this, [&] { started = m_dailyBackup->startIfDue(); });
        if (m_dailyBackup->isRunning() || started) {
            m_closeAfterBackup = true;
            statusBar()->showMessage(u"正在备份数据库，稍候退出…"_s);
            QTimer::singleShot(kBackupWaitAtExitMs, m_dailyBackup, &DailyBackup::abandon);
            event->ignore();
            return;
        }
    }
    if (m_dailyBackup && m_dailyBackup->isRunning()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

QString MainWindow::currentCaseRecordNo() const
{
    const Dataset &cases = m_store->caseRecords();
    return cases.isOpen() ? cases.text(tables::CaseRecord::key) : QString();
}

void MainWindow::createImportStation()
{
    m_station = std::make_unique<ImportStation>(*m_store, m_folder.capturesDir(), [this] { return currentCaseRecordNo(); });
    const StagedImport &import = m_station->import();
    connect(&import, &StagedImport::importFailed, this, [this](const QString &text) { showMessage(this, text); });
    connect(&import, &StagedImport::earlierTransmissionSaved, this, [this](const QString &text) { showMessage(this, text); });
    connect(&import, &StagedImport::heldCaptureSaved, this, [this](const QString &text) { showMessage(this, text); });
    connect(&import, &StagedImport::resultSetStored, this,
            [this](const ResultSet &resultSet) { guarded(this, [&] { showResultSet(resultSet); }); });

    // A pending file left behind means the last run died during an import: put right before any import,
    // told to the operator once logged in.
    guarded(this, [&] { m_recoveryNote = m_station->import().recoverInterruptedImports().join(u"\n\n"_s); });

    const SerialControl &control = m_station->serialControl();
    connect(&control, &SerialControl::startEnabledChanged, m_toolBar->startAction, &QAction::setEnabled);
    connect(&control, &SerialControl::failureReported, this, [this](const QString &text) { showMessage(this, text); });
    m_linkState = new QLabel(control.stateText(), this);
    m_linkState->setObjectName(u"linkState"_s);
    statusBar()->addPermanentWidget(m_linkState);
    connect(&control, &SerialControl::stateTextChanged, m_linkState, &QLabel::setText);
    m_toolBar->startAction->setEnabled(true);
    m_toolBar->stopAction->setEnabled(true);
}

void MainWindow::showResultSet(const ResultSet &resultSet)
{
    if (!resultSet.controlLot.isEmpty()) {
        statusBar()->showMessage(u"质控 %1 已接收"_s.arg(resultSet.controlLot));
        m_controlBanner->refresh();
        if (m_pages->currentWidget() == m_qualityControlTab)
            m_qualityControl->refresh();
        if (!resultSet.note.isEmpty())
            showMessage(this, resultSet.note);
        return;
    }
    statusBar()->showMessage(u"已保存样本 %1 的结果（%2）%3"_s.arg(
        resultSet.sampleId.trimmed(), resultSet.date.trimmed(),
        ResultSetRepository(m_store->db()).measuredOutOfControl(resultSet.id) ? u"：质控失控期间检测"_s : QString()));
    if (!resultSet.note.isEmpty())
        showMessage(this, resultSet.note);
    warnAboutSampleClash(resultSet.id);
    if (const QString critical = criticalItemsText(resultSet.items); !critical.isEmpty())
        showCriticalValueMessage(resultSet, critical);
    refreshResultSetLists(resultSet);
}

void MainWindow::showCriticalValueMessage(const ResultSet &resultSet, const QString &critical)
{
    // The message shows whatever else fails: at worst without the patient's name.
    QString patient = u"病历 %1"_s.arg(resultSet.recordNo);
    try {
        if (const std::optional<CaseRecordSummary> record = CaseRecordRepository(m_store->db()).summary(resultSet.recordNo.toLongLong())) {
            QStringList known;
            for (const QString &part : {record->name.trimmed(), record->sex.trimmed(), record->age.trimmed()})
                if (!part.isEmpty())
                    known << part;
            if (!known.isEmpty())
                patient = known.join(u' ');
        }
    } catch (const Error &) {
    }
    auto *notice = new CriticalValueMessage(
        *m_store, resultSet.id, u"危急值！%1，样本 %2：%3"_s.arg(patient, resultSet.sampleId.trimmed(), critical), this);
    connect(notice, &CriticalValueMessage::acknowledged, this,
            [this, resultSet] { guarded(this, [&] { refreshResultSetLists(resultSet); }); });
    notice->show();
}

void MainWindow::acknowledgeCurrentCriticalValues()
{
    const Dataset &sets = m_store->resultSets();
    const qint64 id = sets.isOpen() && !sets.isEmpty() ? sets.value(tables::ResultSet::key).toLongLong() : 0;
    const std::optional<ResultSet> stored = id ? ResultSetRepository(m_store->db()).resultSet(id) : std::nullopt;
    const std::optional<CriticalNotice> notice = id ? CriticalValueRepository(m_store->db()).noticeOf(id) : std::nullopt;
    if (!stored || !notice || !notice->waiting()) {
        showMessage(this, u"当前结果记录没有待通知的危急值"_s);
        return;
    }
    showCriticalValueMessage(*stored, criticalItemsText(stored->items));
}

void MainWindow::refreshResultSetLists(const ResultSet &resultSet)
{
    // Only when the lists show the case record it was stored under, and hold no unsaved change.
    const Dataset &cases = m_store->caseRecords();
    if (!cases.isOpen() || cases.text(tables::CaseRecord::key) != resultSet.recordNo)
        return;
    if (showResultSetInLists(*m_store, resultSet.recordNo, resultSet.id))
        m_histograms->drawHistograms();
}

// The same sample number under two patients on one day is most likely a mix-up. The message does not
// hold up the import: the next transmission may already be arriving.
void MainWindow::warnAboutSampleClash(qint64 resultSetId)
{
    const QString warning = sampleClashWarning(m_store->db(), resultSetId);
    if (warning.isEmpty())
        return;
    statusBar()->showMessage(warning);
    auto *box = new QMessageBox(QMessageBox::Warning, windowTitle(), warning, QMessageBox::Ok, this);
    box->setObjectName(u"sampleClashWarning"_s);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

QWidget *MainWindow::createLeftPanel()
{
    m_resultsPanel = new QWidget(this);
    m_resultsPanel->setFixedWidth(497);
    auto *layout = new QVBoxLayout(m_resultsPanel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The review button stands at the right of the result-set list, the list keeps the rest.
    auto *resultSetRow = new QHBoxLayout;
    resultSetRow->setSpacing(2);
    resultSetRow->addWidget(m_records->resultSetList, 1);
    // On a short screen the result-set list gives up some of its height before the result items scroll.
    m_records->resultSetList->setMinimumHeight(m_records->resultSetList->maximumHeight() / 2);
    m_records->reviewButton->setFixedWidth(44);
    resultSetRow->addWidget(m_records->reviewButton, 0, Qt::AlignTop);
    layout->addLayout(resultSetRow);
    layout->addWidget(m_records->resultEditStrip);
    layout->addWidget(m_records->resultGrid, 1);
    return m_resultsPanel;
}

void MainWindow::connectRecordViews()
{
    connect(m_records, &RecordViews::failed, this, [this](const QString &text) {
        QMessageBox::critical(this, windowTitle(), text);
    });
    connect(m_records, &RecordViews::searched, this, [this] { guarded(this, [this] { m_histograms->reloadAndDrawFirstResultSet(); }); });
    connect(m_records, &RecordViews::caseRecordLoaded, this,
            [this] { guarded(this, [this] { drawAfterCaseRecordClick(); }); });
    connect(m_records, &RecordViews::resultSetLoaded, this,
            [this] { guarded(this, [this] { drawAfterResultSetClick(); }); });
    connect(m_records, &RecordViews::resultsFollowed, this, [this] { drawFollowedResults(); });
    connect(m_records, &RecordViews::resultSetDeleted, this, [this] { guarded(this, [this] { clearDeletedResultSet(); }); });
    connect(m_records, &RecordViews::status, this, [this](const QString &text) { statusBar()->showMessage(text, 5000); });
    connect(m_records, &RecordViews::canCreateCaseRecordChanged, m_toolBar->newCaseRecordAction, &QAction::setEnabled);
    connect(m_records, &RecordViews::criticalAcknowledgementWanted, this,
            [this] { guarded(this, [this] { acknowledgeCurrentCriticalValues(); }); });
    for (QAction *command : {m_toolBar->newCaseRecordAction, m_toolBar->saveAction, m_toolBar->deleteCaseRecordAction})
        command->setEnabled(true);
}

void MainWindow::drawAfterCaseRecordClick()
{
    m_chartColumn->clearSeries();
    m_histograms->drawHistograms();
}

// Whenever the lists follow another case record the charts and temp/ follow too: its first result
// set, or nothing. An arrow key should not raise a message box for a missing temp folder, so the
// file error goes to the status bar.
void MainWindow::drawFollowedResults()
{
    m_chartColumn->clearSeries();
    guarded(this, [this] { m_histograms->drawHistograms(); });
    try {
        m_histograms->saveHistogramTexts();
    } catch (const Error &error) {
        statusBar()->showMessage(error.text());
    }
}

// A deleted result set leaves no chart, picture or histogram file behind to be taken for another's.
void MainWindow::clearDeletedResultSet()
{
    m_chartColumn->clearSeries();
    ensureChartPictureFolder(m_folder);
    m_chartColumn->saveChartPictures(m_folder);
    writeHistogramFiles(m_folder, {});
}

void MainWindow::drawAfterResultSetClick()
{
    m_chartColumn->clearSeries();
    m_histograms->saveHistogramTexts(); // a missing temp folder stops here: the charts stay cleared
    m_histograms->drawHistograms();
}

QWidget *MainWindow::createChartColumn()
{
    m_chartColumn = new ChartColumn(this);
    m_chartColumn->setFixedWidth(432);
    m_histograms = std::make_unique<HistogramActions>(*m_store, *m_chartColumn, m_folder);
    return m_chartColumn;
}

QWidget *MainWindow::createPages()
{
    m_pages = new QTabWidget(this);
    m_pages->setObjectName(u"PageControl1"_s);
    m_pages->setStyleSheet(u"QTabBar::tab { min-width: 150px; min-height: 30px; }"_s);
    m_searchPage = m_records->searchPage;
    m_pages->addTab(m_searchPage, u"病历表查询"_s);
    // Working pages of the import and the charts; their tabs are hidden at first showing.
    for (const auto &caption : {u"数据"_s, u"TabSheet3"_s, u"TabSheet4"_s, u"TabSheet5"_s, u"TabSheet6"_s})
        m_pages->addTab(new QWidget(m_pages), caption);
    // The page scrolls within the tab rather than widening the window beyond a 1920-pixel screen.
    auto *qualityControlTab = new QScrollArea(m_pages);
    qualityControlTab->setWidgetResizable(true);
    qualityControlTab->setFrameShape(QFrame::NoFrame);
    m_qualityControl = new QualityControlPage(*m_store, qualityControlTab);
    qualityControlTab->setWidget(m_qualityControl);
    m_qualityControlTab = qualityControlTab;
    m_pages->addTab(qualityControlTab, u"质控"_s);
    m_patientHistoryTab = m_records->patientHistory->panel;
    m_pages->addTab(m_patientHistoryTab, u"历史结果"_s);
    connect(m_qualityControl, &QualityControlPage::changed, this, [this] { guarded(this, [this] { m_controlBanner->refresh(); }); });
    // Only the search page, the 质控 page and 历史结果 can ever be shown, whatever key reaches the tab bar.
    connect(m_pages, &QTabWidget::currentChanged, this, [this](int page) {
        if (m_pages->widget(page) == m_qualityControlTab)
            guarded(this, [this] { m_qualityControl->refresh(); });
        else if (page != 0 && m_pages->widget(page) != m_patientHistoryTab)
            m_pages->setCurrentIndex(0);
    });
    return m_pages;
}

void MainWindow::connectCommands()
{
    connect(m_toolBar->exitAction, &QAction::triggered, this, [this] { exitProgram(); });
    connect(m_toolBar->signOutAction, &QAction::triggered, this, [this] { signOut(); });
    connect(m_toolBar->newCaseRecordAction, &QAction::triggered, this, [this] { createCaseRecord(); });
    connect(m_toolBar->saveAction, &QAction::triggered, this, [this] { saveCaseRecord(); });
    connect(m_toolBar->deleteCaseRecordAction, &QAction::triggered, this, [this] { deleteCaseRecord(); });
    connect(m_toolBar->settingsAction, &QAction::triggered, this, [this] { guarded(this, [this] { openSettings(); }); });
    connect(m_toolBar->aboutAction, &QAction::triggered, this, [this] { guarded(this, [this] { showAbout(); }); });
    connect(m_toolBar->startAction, &QAction::triggered, this, [this] { guarded(this, [this] { startReceiving(); }); });
    connect(m_toolBar->stopAction, &QAction::triggered, this, [this] { guarded(this, [this] { stopReceiving(); }); });
    connect(m_toolBar->printPreviewAction, &QAction::triggered, this, [this] { guarded(this, [this] { previewReport(); }); });
    // Unavailable until the data store is attached.
    for (QAction *pending : {m_toolBar->newCaseRecordAction, m_toolBar->saveAction, m_toolBar->deleteCaseRecordAction,
                             m_toolBar->printPreviewAction, m_toolBar->startAction, m_toolBar->stopAction,
                             m_toolBar->signOutAction})
        pending->setEnabled(false);
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    // After the window is on screen, so the login appears in front of it.
    QTimer::singleShot(0, this, [this] { startSession(); });
}

void MainWindow::startSession()
{
    for (int page = 1; page < m_pages->count(); ++page) {
        if (m_pages->widget(page) == m_qualityControlTab || m_pages->widget(page) == m_patientHistoryTab)
            continue;
        m_pages->setTabVisible(page, false);
        m_pages->setTabEnabled(page, false); // nor reachable from the keyboard
    }
    const QDate today = QDate::currentDate();
    QDateEdit *examinationDate = m_records->patientPanel->datePicker;
    const QSignalBlocker noEdit(examinationDate); // setting the picker is not an operator change
    examinationDate->setDate(today);
    m_searchPage->setRange(today.addDays(-3), today);

    if (!signIn()) {
        close();
        return;
    }
    m_toolBar->signOutAction->setEnabled(m_loginWindow != nullptr);
    guarded(this, [this] { searchCaseRecords(); });
    m_searchPage->fromPicker->setFocus(Qt::OtherFocusReason);
    if (!m_recoveryNote.isEmpty())
        showMessage(this, std::exchange(m_recoveryNote, QString()));
    startDailyBackup();
}

bool MainWindow::signIn()
{
    // A control rejection that stands is the first thing whoever signs in sees.
    if (m_controlBanner)
        guarded(this, [this] { m_controlBanner->refresh(); });
    if (!m_loginWindow)
        return true;
    // Nobody's patients show behind the login window.
    if (centralWidget())
        centralWidget()->setVisible(false);
    m_loginWindow->resetForNextUser();
    if (m_loginWindow->exec() != QDialog::Accepted)
        return false;
    if (centralWidget())
        centralWidget()->setVisible(true);
    return true;
}

bool MainWindow::settlePendingChanges()
{
    QList<Dataset *> pending;
    for (Dataset *dataset : {&m_store->caseRecords(), &m_store->resultSets(), &m_store->resultItems(), &m_store->settings(),
                             &m_store->users(), &m_store->ranges()}) {
        dataset->takeViewTexts();
        if (dataset->isEditing() && !dataset->changedFields().isEmpty())
            pending << dataset;
    }
    if (pending.isEmpty())
        return true;
    const auto answer = QMessageBox::question(this, windowTitle(), u"有未保存的修改，注销前保存吗？"_s,
                                              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
    if (answer == QMessageBox::Cancel)
        return false;
    for (Dataset *dataset : std::as_const(pending)) {
        if (answer == QMessageBox::No)
            dataset->cancel();
        else if (!guarded(this, [dataset] { dataset->post(); }))
            return false; // the change stays pending and the user signed in, to put it right
    }
    return true;
}

void MainWindow::signOut()
{
    if (!m_store || !settlePendingChanges())
        return;
    if (!guarded(this, [this] { UserAccounts(*m_store).signOut(); }))
        return;
    statusBar()->showMessage(u"已注销"_s);
    if (!signIn()) {
        close();
        return;
    }
    if (const auto &user = m_store->session().user())
        statusBar()->showMessage(u"%1（%2）已登录"_s.arg(user->name, roleText(user->role)));
    guarded(this, [this] { searchCaseRecords(); });
}

void MainWindow::searchCaseRecords()
{
    m_records->search();
}

void MainWindow::createCaseRecord()
{
    m_records->newCaseRecord();
}

void MainWindow::saveCaseRecord()
{
    m_records->save();
}

void MainWindow::deleteCaseRecord()
{
    m_records->deleteCaseRecord();
}

void MainWindow::startReceiving()
{
    try {
        m_station->start();
    } catch (const StartRefusal &refusal) {
        showMessage(this, refusal.text()); // a plain message, as Start's refusals always were
    }
}

void MainWindow::stopReceiving()
{
    m_station->stop();
    m_records->patientPanel->picture->clear(); // stays empty until the application is started again
}

void MainWindow::exitProgram()
{
    close();
}

void MainWindow::openSettings()
{
    if (m_settingsDialog)
        m_settingsDialog->exec();
}

void MainWindow::previewReport()
{
    const std::unique_ptr<ReportPreview> preview = prepareReportPreview(this, *m_chartColumn, *m_store, m_folder);
    showReportPreview(*preview);
}

void MainWindow::showAbout()
{
    if (m_aboutBox)
        m_aboutBox->exec();
}

} // namespace cbc
