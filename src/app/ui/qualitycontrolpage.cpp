/*
 * Builds the quality control page and keeps it in step with the database. The lot box, parameter
 * box and date span choose what showChart plots and lists, while fillLots rebuilds the lot box and
 * the lot table. refresh runs fillLots and then showChart, and the import, corrective action and
 * target commands end by calling it. Every choice and button reaches its handler through guarded,
 * so a thrown cbc::Error is handled there rather than inside each command.
 */
#include "app/ui/qualitycontrolpage.h"

#include "analyzer/catalogue.h"
#include "app/qcreportinputs.h"
#include "app/ui/guard.h"
#include "db/tables.h"
#include "qc/lotsheet.h"
#include "qc/ui/leveyjenningsview.h"
#include "records/controllots.h"
#include "records/controlruns.h"
#include "records/datastore.h"
#include "records/session.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace cbc {

namespace {

// The tables are read-only, select whole rows and show no row numbers; they are filled by setting
// the row count and then calling setRow for each row.
QTableWidget *table(const QStringList &titles, QWidget *parent)
{
    auto *t = new QTableWidget(0, int(titles.size()), parent);
    t->setHorizontalHeaderLabels(titles);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->verticalHeader()->hide();
    t->horizontalHeader()->setStretchLastSection(true);
    return t;
}

void setRow(QTableWidget *t, int row, const QStringList &cells, bool red = false)
{
    // Each cell gets a new item, and setItem replaces any item already in that cell, so refilling
    // a table after setRowCount needs no clearing.
    for (int c = 0; c < cells.size(); ++c) {
        auto *item = new QTableWidgetItem(cells[c]);
        if (red)
            item->setForeground(Qt::red);
        t->setItem(row, c, item);
    }
}

QString figure(double value)
{
    // Four significant digits: 123.456 shows as 123.5, and 1234567 as 1.235e+06.
    return QString::number(value, 'g', 4);
}

} // namespace

QualityControlPage::QualityControlPage(DataStore &store, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
{
    setObjectName(u"qualityControlPage"_s);
    lotBox = new QComboBox(this);
    lotBox->setMinimumWidth(120);
    codeBox = new QComboBox(this);
    // The code is trimmed both in the shown text and in the item's data; showChart passes that
    // data on as the parameter code.
    for (const CatalogueEntry &entry : catalogue())
        codeBox->addItem(u"%1 %2"_s.arg(entry.code.trimmed(), entry.name), entry.code.trimmed());
    const QDate today = QDate::currentDate();
    // The span starts on the first day of the current month and ends today, so the chart opens on
    // the month so far.
    fromEdit = new QDateEdit(QDate(today.year(), today.month(), 1), this);
    toEdit = new QDateEdit(today, this);
    for (QDateEdit *edit : {fromEdit, toEdit}) {
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(u"yyyy-MM-dd"_s);
    }
    importButton = new QPushButton(u"导入质控品…"_s, this);
    actionButton = new QPushButton(u"记录纠正措施…"_s, this);
    pdfButton = new QPushButton(u"导出质控报告 PDF…"_s, this);
    targetsButton = new QPushButton(u"由前 %1 次结果定靶"_s.arg(kRunsForTarget), this);

    auto *choices = new QHBoxLayout;
    for (auto [label, widget] : std::initializer_list<std::pair<QString, QWidget *>>{
             {u"批号"_s, lotBox}, {u"参数"_s, codeBox}, {u"从"_s, fromEdit}, {u"到"_s, toEdit}}) {
        choices->addWidget(new QLabel(label, this));
        choices->addWidget(widget);
    }
    choices->addStretch(1);
    choices->addWidget(importButton);
    choices->addWidget(targetsButton);
    choices->addWidget(actionButton);
    choices->addWidget(pdfButton);

    chartView = new LeveyJenningsView(this);
    summary = new QLabel(this);
    summary->setObjectName(u"controlSummary"_s);
    summary->setTextFormat(Qt::PlainText);
    runTable = table({u"时间"_s, u"水平"_s, u"结果"_s, u"操作者"_s, u"规则"_s}, this);
    lotTable = table({u"批号"_s, u"水平"_s, u"样本号"_s, u"有效期"_s, u"状态"_s, u"靶值"_s}, this);

    auto *lower = new QHBoxLayout;
    lower->addWidget(runTable, 1);
    lower->addWidget(lotTable, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(choices);
    layout->addWidget(chartView, 3);
    layout->addWidget(summary);
    layout->addLayout(lower, 2);

    // All four choices share one redraw, so a change to any of them replots the chart and the run
    // list.
    const auto redraw = [this] { guarded(this, [this] { showChart(); }); };
    connect(lotBox, &QComboBox::currentIndexChanged, this, redraw);
    connect(codeBox, &QComboBox::currentIndexChanged, this, redraw);
    connect(fromEdit, &QDateEdit::dateChanged, this, redraw);
    connect(toEdit, &QDateEdit::dateChanged, this, redraw);
    connect(importButton, &QPushButton::clicked, this, [this] { guarded(this, [this] { importLotSheet(); }); });
    connect(actionButton, &QPushButton::clicked, this, [this] { guarded(this, [this] { recordCorrectiveAction(); }); });
    connect(targetsButton, &QPushButton::clicked, this, [this] { guarded(this, [this] { takeTargetsFromRuns(); }); });
    connect(pdfButton, &QPushButton::clicked, this, [this] { guarded(this, [this] { writeReport(); }); });
}

void QualityControlPage::refresh()
{
    // Lots come first, so the lot box holds its final choice before showChart reads it.
    fillLots();
    showChart();
}

void QualityControlPage::fillLots()
{
    const QList<ControlLot> lots = ControlLotRepository(m_store.db()).lots();
    // Kept so a rebuild does not lose the operator's choice. When that number is gone, the first
    // number stays current, because filling an empty box selects index 0.
    const QString chosen = lotBox->currentText();
    // Blocks the lot box's signals while it is emptied and refilled, so it does not redraw at each
    // step; refresh draws once afterwards.
    const QSignalBlocker blocker(lotBox);
    lotBox->clear();
    QStringList numbers;
    // Several lots can share a number, one per level. The box lists each number once, in the order
    // first seen, while the table shows every lot.
    for (const ControlLot &lot : lots)
        if (!numbers.contains(lot.lot))
            numbers << lot.lot;
    lotBox->addItems(numbers);
    if (numbers.contains(chosen))
        lotBox->setCurrentText(chosen);

    const QDate today = QDate::currentDate();
    lotTable->setRowCount(int(lots.size()));
    for (int row = 0; row < lots.size(); ++row) {
        const ControlLot &lot = lots[row];
        QStringList targets;
        for (const ControlTarget &target : lot.targets)
            targets << u"%1 %2±%3"_s.arg(target.code.trimmed(), figure(target.mean), figure(target.sd));
        // A lot that has expired on today's date reads 已过期, and its whole row is red.
        setRow(lotTable, row,
               {lot.lot, lot.level, lot.sampleNo, lot.expiry.toString(u"yyyy-MM-dd"_s),
                lot.expiredOn(today) ? u"已过期"_s : u"在用"_s, targets.join(u"，"_s)},
               lot.expiredOn(today));
    }
}

void QualityControlPage::showChart()
{
    const QString lot = lotBox->currentText();
    // An empty lot box means no lots exist: the chart and the run table are emptied, and the
    // summary says so.
    if (lot.isEmpty()) {
        chartView->setChart({});
        summary->setText(u"没有质控品：请先导入质控品文件"_s);
        runTable->setRowCount(0);
        return;
    }
    const LeveyJenningsChart chart = controlChart(m_store.db(), lot, codeBox->currentData().toString(),
                                                  fromEdit->date(), toEdit->date());
    chartView->setChart(chart);
    QStringList lines;
    for (const LevelSummary &level : chart.levels) {
        // The run count is added by a second arg because it is an integer; for example, target 5.2
        // ± 0.3 with 12 runs reads 水平 1：靶值 5.2 ± 0.3，12 次.
        QString line = u"水平 %1：靶值 %2 ± %3，%4 次"_s.arg(level.level, figure(level.targetMean), figure(level.targetSd))
                           .arg(level.runs);
        // span is optional: the span's own mean, SD and CV appear only when controlChart supplied
        // them.
        if (level.span)
            line += u"；均值 %1，SD %2，CV %3%"_s.arg(figure(level.span->mean), figure(level.span->sd),
                                                   QString::number(level.span->cvPercent(), 'f', 2));
        lines << line;
    }
    // No levels means the lot number has no targets for the chosen parameter.
    summary->setText(lines.isEmpty() ? u"该批号没有此参数的靶值"_s : lines.join(u"    "_s));
    runTable->setRowCount(int(chart.points.size()));
    for (int row = 0; row < chart.points.size(); ++row) {
        const ChartPoint &point = chart.points[row];
        // Rows with any rule hit are red. The rule text is followed by 失控 when the point was
        // rejected, and by 警告 otherwise.
        setRow(runTable, row,
               {point.at.toString(u"yyyy-MM-dd HH:mm"_s), point.level, figure(point.value), point.user,
                point.rules.isEmpty() ? QString() : point.rules + (point.rejected ? u"（失控）"_s : u"（警告）"_s)},
               !point.rules.isEmpty());
    }
}

void QualityControlPage::importLotSheet()
{
    // Cancelling the dialog returns an empty path, and nothing is imported.
    const QString path = QFileDialog::getOpenFileName(this, u"导入质控品"_s, {}, u"质控品文件 (*.csv)"_s);
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(u"无法读取质控品文件 %1：%2"_s.arg(path, file.errorString()));
    const QList<ControlLot> lots = readLotSheet(file.readAll());
    const int added = ControlLotRepository(m_store.db()).importLots(lots, m_store.session(), m_store.history());
    refresh();
    // Emitted after refresh, so whatever reacts to changed finds the page already showing the new
    // lots.
    emit changed();
    showMessage(this, u"已导入质控品 %1 个（新增 %2 个）"_s.arg(lots.size()).arg(added));
}

void QualityControlPage::recordCorrectiveAction()
{
    ControlRunRepository runs(m_store.db());
    // Refused before anything is typed when the role may not.
    m_store.session().require(Action::ManageQualityControl, tables::CorrectiveAction::table);
    // When no rejection stands, the operator is told so and no text dialog opens.
    if (!runs.rejectionStands()) {
        showMessage(this, u"当前没有失控的质控，无需记录纠正措施"_s);
        return;
    }
    bool ok = false;
    const QString text = QInputDialog::getMultiLineText(this, u"记录纠正措施"_s, u"失控的原因和采取的纠正措施："_s, {}, &ok);
    // Cancel records nothing; OK passes the text on as typed, even when it is empty.
    if (!ok)
        return;
    runs.recordCorrectiveAction(text, m_store.session(), m_store.history());
    refresh();
    emit changed();
}

// Every level of the chosen lot number that has its first runs takes its targets from them.
void QualityControlPage::takeTargetsFromRuns()
{
    // Checked once before the loop, so a role that may not do this changes no level.
    m_store.session().require(Action::TakeTargetsFromRuns, tables::ControlLot::table);
    ControlLotRepository lots(m_store.db());
    QStringList outcome;
    // Each level of the chosen number is tried on its own. An Error for one level becomes that
    // level's line in the message, and the remaining levels still go ahead.
    for (const ControlLot &lot : lots.lotsNumbered(lotBox->currentText())) {
        try {
            lots.takeTargetsFromFirstRuns(lot.id, m_store.session(), m_store.history());
            outcome << u"水平 %1：已定靶"_s.arg(lot.level);
        } catch (const Error &error) {
            outcome << u"水平 %1：%2"_s.arg(lot.level, error.text());
        }
    }
    // The page is refreshed even when every level failed; unlike import and corrective action,
    // this command does not emit changed.
    refresh();
    showMessage(this, outcome.join(u'\n'));
}

void QualityControlPage::writeReport()
{
    const QString lot = lotBox->currentText();
    // Thrown rather than shown, so guarded reports it like any other failure.
    if (lot.isEmpty())
        throw Error(u"请先导入质控品"_s);
    // The suggested file name carries the lot number, for example 质控-A123.pdf.
    const QString path = QFileDialog::getSaveFileName(this, u"导出质控报告"_s, u"质控-%1.pdf"_s.arg(lot), u"PDF (*.pdf)"_s);
    if (path.isEmpty())
        return;
    const QString span = u"%1 至 %2"_s.arg(fromEdit->date().toString(u"yyyy-MM-dd"_s), toEdit->date().toString(u"yyyy-MM-dd"_s));
    // controlReport is given the lot and the dates but not the parameter box's choice.
    writeQcReportPdf(controlReport(m_store.db(), lot, fromEdit->date(), toEdit->date(), span), path);
    showMessage(this, u"已导出质控报告 %1"_s.arg(path));
}

} // namespace cbc
