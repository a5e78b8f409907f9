#include "ui/mainwindow.h"

#include "histogram/ui/chartcolumn.h"
#include "histogram/ui/histogramactions.h"
#include "link/comm1.h"
#include "link/importdriver.h"
#include "link/serialcontrol.h"
#include "records/casesearch.h"
#include "records/resultsetlists.h"
#include "records/datamodule.h"
#include "records/sqlresultstore.h"
#include "records/ui/datasetgrid.h"
#include "records/ui/patientpanel.h"
#include "records/ui/recordviews.h"
#include "records/ui/resulteditstrip.h"
#include "records/ui/searchpage.h"
#include "ui/aboutbox.h"
#include "ui/guard.h"
#include "ui/loginwindow.h"
#include "ui/maintoolbar.h"
#include "ui/pictures.h"
#include "ui/reportcommand.h"
#include "report/ui/reportpreview.h"

#include <QAction>
#include <QDateEdit>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace cbc {


MainWindow::~MainWindow() = default;

MainWindow::MainWindow(DataFolder folder, QWidget *parent)
    : QMainWindow(parent)
    , m_folder(std::move(folder))
{
    setObjectName(u"Form3"_s);
    setWindowTitle(u"血常规 V1.6"_s);
    setWindowIcon(pictures::applicationIcon());
    resize(1908, 1044);
    ToolBar1 = new MainToolBar(this);
    addToolBar(Qt::TopToolBarArea, ToolBar1);
    statusBar()->setSizeGripEnabled(false);
    connectCommands();
}

void MainWindow::attach(TDataModule4 *store, QDialog *settings, LoginWindow *login, AboutBox *about)
{
    m_store = store;
    Form1 = settings;
    Form5 = login;
    Form6 = about;

    auto *central = new QWidget(this);
    auto *column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_records = new RecordViews(*m_store, this);
    m_records->patientPanel->picture->setPixmap(pictures::laboratoryEmblem(QSize(133, 69)));
    column->addWidget(m_records->patientPanel);
    auto *regions = new QHBoxLayout;
    regions->setSpacing(2);
    regions->addWidget(createLeftPanel());
    regions->addWidget(createChartColumn());
    regions->addWidget(createPages(), 1);
    column->addLayout(regions, 1);
    setCentralWidget(central);
    statusBar()->showMessage(u"数据库：%1"_s.arg(m_store->database().databaseName()));
    createImport();
    createSerialLink();
    connectRecordViews();
    ToolBar1->ToolButton8->setEnabled(true);
}

QString MainWindow::currentCaseRecordNo() const
{
    const Dataset &cases = m_store->caseRecords();
    return cases.isOpen() ? cases.text(u"no"_s) : QString();
}

void MainWindow::createImport()
{
    m_resultStore = std::make_unique<SqlResultStore>(*m_store);
    auto currentRecordNo = [this] { return currentCaseRecordNo(); };
    m_import = std::make_unique<StagedImport>(
        ImportSetup{m_resultStore.get(), m_store->markerPrefix(), m_folder.capturesDir(), currentRecordNo});
    m_importDriver = std::make_unique<ImportDriver>(*m_import);
    connect(m_import.get(), &StagedImport::importFailed, this, [this](const QString &text) { showMessage(this, text); });
    connect(m_import.get(), &StagedImport::earlierTransmissionSaved, this,
            [this](const QString &text) { showMessage(this, text); });
    connect(m_import.get(), &StagedImport::resultSetStored, this,
            [this](const StoredResultSet &resultSet) { guarded(this, [&] { showResultSet(resultSet); }); });
}

void MainWindow::showResultSet(const StoredResultSet &resultSet)
{
    statusBar()->showMessage(u"已保存样本 %1 的结果（%2）"_s.arg(resultSet.sampleId.trimmed(), resultSet.date.trimmed()));
    // Only when the lists show the case record it was stored under, and hold no unsaved change.
    const Dataset &cases = m_store->caseRecords();
    if (!cases.isOpen() || cases.text(u"no"_s) != resultSet.recordNo)
        return;
    if (showStoredResultSet(*m_store, resultSet.recordNo, resultSet.rowId))
        m_histograms->huatu();
}

void MainWindow::createSerialLink()
{
    m_link = std::make_unique<Comm1>();
    connect(m_link.get(), &Comm1::OnReceiveData, this, &MainWindow::Comm1ReceiveData);
    m_serialControl = std::make_unique<SerialControl>(
        *m_link, SerialControl::Sources{[this] { m_import->loadBounds(); }, [this] { return currentCaseRecordNo(); },
                                        [this] { return m_store->settings().text(u"coma1"_s); }});
    connect(m_serialControl.get(), &SerialControl::startEnabledChanged, ToolBar1->ToolButton1, &QAction::setEnabled);
    connect(m_serialControl.get(), &SerialControl::failureReported, this,
            [this](const QString &text) { showMessage(this, text); });
    m_linkState = new QLabel(m_serialControl->stateText(), this);
    m_linkState->setObjectName(u"linkState"_s);
    statusBar()->addPermanentWidget(m_linkState);
    connect(m_serialControl.get(), &SerialControl::stateTextChanged, m_linkState, &QLabel::setText);
    ToolBar1->ToolButton1->setEnabled(true);
    ToolBar1->ToolButton7->setEnabled(true);
}

QWidget *MainWindow::createLeftPanel()
{
    Panel5 = new QWidget(this);
    Panel5->setFixedWidth(497);
    auto *layout = new QVBoxLayout(Panel5);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_records->resultSetList);
    layout->addWidget(m_records->resultEditStrip);
    layout->addWidget(m_records->resultGrid, 1);
    return Panel5;
}

void MainWindow::connectRecordViews()
{
    connect(m_records, &RecordViews::failed, this, [this](const QString &text) {
        QMessageBox::critical(this, windowTitle(), text);
    });
    connect(m_records, &RecordViews::searched, this, [this] { guarded(this, [this] { m_histograms->Act_up(); }); });
    connect(m_records, &RecordViews::caseRecordLoaded, this,
            [this] { guarded(this, [this] { drawAfterCaseRecordClick(); }); });
    connect(m_records, &RecordViews::resultSetLoaded, this,
            [this] { guarded(this, [this] { drawAfterResultSetClick(); }); });
    connect(m_records, &RecordViews::canCreateCaseRecordChanged, ToolBar1->ToolButton2, &QAction::setEnabled);
    for (QAction *command : {ToolBar1->ToolButton2, ToolBar1->ToolButton3, ToolBar1->ToolButton4})
        command->setEnabled(true);
}

void MainWindow::drawAfterCaseRecordClick()
{
    Panel2->clearSeries();
    m_histograms->huatu();
}

void MainWindow::drawAfterResultSetClick()
{
    Panel2->clearSeries();
    m_histograms->Button13Click(); // a missing temp folder stops here: the charts stay cleared
    m_histograms->huatu();
}

QWidget *MainWindow::createChartColumn()
{
    Panel2 = new ChartColumn(this);
    Panel2->setFixedWidth(432);
    m_histograms = std::make_unique<HistogramActions>(*m_store, *Panel2, m_folder);
    return Panel2;
}

QWidget *MainWindow::createPages()
{
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(u"PageControl1"_s);
    PageControl1->setStyleSheet(u"QTabBar::tab { min-width: 150px; min-height: 30px; }"_s);
    m_searchPage = m_records->searchPage;
    PageControl1->addTab(m_searchPage, u"病历表查询"_s);
    // Working pages of the import and the charts; their tabs are hidden at first showing.
    for (const auto &caption : {u"数据"_s, u"TabSheet3"_s, u"TabSheet4"_s, u"TabSheet5"_s, u"TabSheet6"_s})
        PageControl1->addTab(new QWidget(PageControl1), caption);
    // Only the search page can ever be shown, whatever key reaches the tab bar.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int page) {
        if (page != 0)
            PageControl1->setCurrentIndex(0);
    });
    return PageControl1;
}

void MainWindow::connectCommands()
{
    connect(ToolBar1->ToolButton5, &QAction::triggered, this, [this] { ToolButton5Click(); });
    connect(ToolBar1->ToolButton2, &QAction::triggered, this, [this] { ToolButton2Click(); });
    connect(ToolBar1->ToolButton3, &QAction::triggered, this, [this] { ToolButton3Click(); });
    connect(ToolBar1->ToolButton4, &QAction::triggered, this, [this] { ToolButton4Click(); });
    connect(ToolBar1->ToolButton6, &QAction::triggered, this, [this] { guarded(this, [this] { ToolButton6Click(); }); });
    connect(ToolBar1->ToolButton9, &QAction::triggered, this, [this] { guarded(this, [this] { ToolButton9Click(); }); });
    connect(ToolBar1->ToolButton1, &QAction::triggered, this, [this] { guarded(this, [this] { ToolButton1Click(); }); });
    connect(ToolBar1->ToolButton7, &QAction::triggered, this, [this] { guarded(this, [this] { ToolButton7Click(); }); });
    connect(ToolBar1->ToolButton8, &QAction::triggered, this, [this] { guarded(this, [this] { ToolButton8Click(); }); });
    // Unavailable until the data store is attached.
    for (QAction *pending : {ToolBar1->ToolButton2, ToolBar1->ToolButton3, ToolBar1->ToolButton4,
                             ToolBar1->ToolButton8, ToolBar1->ToolButton1, ToolBar1->ToolButton7})
        pending->setEnabled(false);
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    // After the window is on screen, so the login appears in front of it.
    QTimer::singleShot(0, this, [this] { FormShow(); });
}

void MainWindow::FormShow()
{
    for (int page = 1; page < PageControl1->count(); ++page) {
        PageControl1->setTabVisible(page, false);
        PageControl1->setTabEnabled(page, false); // nor reachable from the keyboard
    }
    const QDate today = QDate::currentDate();
    QDateEdit *examinationDate = m_records->patientPanel->datePicker;
    const QSignalBlocker noEdit(examinationDate); // setting the picker is not an operator change
    examinationDate->setDate(today);
    m_searchPage->setRange(today.addDays(-3), today);

    if (Form5 && Form5->exec() != QDialog::Accepted) {
        close();
        return;
    }
    guarded(this, [this] { Button1Click(); });
    m_searchPage->fromPicker->setFocus(Qt::OtherFocusReason);
}

void MainWindow::Button1Click()
{
    m_records->search();
}

void MainWindow::ToolButton2Click()
{
    m_records->newCaseRecord();
}

void MainWindow::ToolButton3Click()
{
    m_records->save();
}

void MainWindow::ToolButton4Click()
{
    m_records->deleteCaseRecord();
}

void MainWindow::ToolButton1Click()
{
    const QString refused = m_serialControl->start();
    if (!refused.isEmpty())
        showMessage(this, refused);
}

void MainWindow::ToolButton7Click()
{
    m_serialControl->stop();
    m_records->patientPanel->picture->clear(); // stays empty until the application is started again
}

void MainWindow::ToolButton5Click()
{
    close();
}

void MainWindow::ToolButton6Click()
{
    if (Form1)
        Form1->exec();
}

void MainWindow::ToolButton8Click()
{
    const std::unique_ptr<ReportPreview> preview = prepareReportPreview(this, *Panel2, *m_store, m_folder);
    showReportPreview(*preview);
}

void MainWindow::ToolButton9Click()
{
    if (Form6)
        Form6->exec();
}

void MainWindow::Comm1ReceiveData(const QByteArray &chunk)
{
    m_importDriver->receiveChunk(chunk);
}

void MainWindow::Timer1Timer()
{
    m_importDriver->tick();
}

void MainWindow::Button4Click()
{
    m_importDriver->runStage(0);
}

void MainWindow::Button11Click()
{
    m_importDriver->runStage(1);
}

void MainWindow::Button12Click()
{
    m_importDriver->runStage(2);
}

void MainWindow::Button9Click()
{
    m_importDriver->runStage(3);
}

void MainWindow::Button10Click()
{
    m_importDriver->runStage(4);
}

} // namespace cbc
