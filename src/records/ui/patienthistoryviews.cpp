/*
 * Adds patient history to the result grid. DeltaMarkDelegate appends the Δ mark to the flag text,
 * and PatientHistoryViews creates the history panel and a DeltaMarks object. It installs one
 * cell-note function that prefers the delta note over the correction note, adds 趋势图 to the grid's
 * context menu, and refreshes the panel after the result-items dataset resets. Refreshes are
 * merged through a zero-delay timer and a queued flag. Errors from the refresh and from the trend
 * command become the failed signal, and the panel's own failures are forwarded the same way.
 */
#include "records/ui/patienthistoryviews.h"

#include "analyzer/catalogue.h"
#include "analyzer/deltacheck.h"
#include "common/error.h"
#include "db/dataset.h"
#include "db/tables.h"
#include "records/datastore.h"
#include "records/deltamarks.h"
#include "records/patienthistory.h"
#include "records/ui/datasetgrid.h"
#include "records/ui/historyviews.h"
#include "records/ui/patienthistorypanel.h"
#include "records/ui/trenddialog.h"

#include <QAction>
#include <QMenu>
#include <QStyledItemDelegate>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace cbc {

namespace {

// Gives the index of the first grid column showing the field, or -1 when no column does.
int columnOf(DatasetGrid *grid, const QString &field)
{
    const QList<GridColumn> &columns = grid->datasetModel().columns();
    for (int c = 0; c < columns.size(); ++c)
        if (columns[c].field == field)
            return c;
    return -1;
}

} // namespace

QString DeltaMarkDelegate::textOf(const QModelIndex &index)
{
    const QString flag = index.data().toString().trimmed();
    // Where the tooltip text begins with kDeltaMark, the mark follows the flag: flag "H" shows "H
    // Δ". With an empty flag, the trim leaves only the mark.
    if (!index.data(Qt::ToolTipRole).toString().startsWith(QString::fromUtf16(kDeltaMark)))
        return flag;
    return (flag + u' ' + QString::fromUtf16(kDeltaMark)).trimmed();
}

void DeltaMarkDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    // Keeps the base style and replaces only the text that is drawn.
    QStyledItemDelegate::initStyleOption(option, index);
    option->text = textOf(index);
}

PatientHistoryViews::PatientHistoryViews(DataStore &store, DatasetGrid *resultGrid, HistoryViews *history, QWidget *parent)
    : QObject(parent)
    , panel(new PatientHistoryPanel(store, parent))
    , trendAction(nullptr)
    , m_store(store)
    , m_parent(parent)
    , m_deltaMarks(new DeltaMarks(store.db(), store.resultItems(), this))
{
    // One note a cell: the delta finding on the flag, the correction on the value and the name.
    resultGrid->datasetModel().setCellNotes([this, history](int row, const QString &field) {
        const QString delta = m_deltaMarks->note(row, field);
        // A non-empty delta note wins; the correction note is used only where the delta note is
        // empty.
        return delta.isEmpty() ? history->correctedNote(row, field) : delta;
    });
    // Without a flag column, no delegate is installed.
    if (const int flagColumn = columnOf(resultGrid, tables::ResultItem::flag); flagColumn >= 0)
        resultGrid->setItemDelegateForColumn(flagColumn, new DeltaMarkDelegate(resultGrid));

    // Reuses the grid's context menu when there is one, so its other actions remain; otherwise
    // creates one owned by the grid.
    QMenu *menu = resultGrid->contextMenu();
    if (!menu) {
        menu = new QMenu(resultGrid);
        resultGrid->setContextMenu(menu);
    }
    trendAction = menu->addAction(u"趋势图"_s);
    trendAction->setObjectName(u"trendAction"_s);
    connect(trendAction, &QAction::triggered, this, [this] { runGuarded([this] { showTrend(); }, [this](const QString &t) { emit failed(t); }); });

    // The items list is reloaded whenever another result set is shown; the panel follows once the
    // lists have settled.
    connect(&store.resultItems(), &Dataset::rowsReset, this, [this] {
        // Several resets before the event loop turns again give a single refresh, because the flag
        // stays set until the queued call runs: three resets in one handler refresh once.
        if (m_refreshQueued)
            return;
        m_refreshQueued = true;
        QTimer::singleShot(0, this, [this] {
            // The flag is cleared before refreshing, so a reset raised during the refresh queues
            // another one.
            m_refreshQueued = false;
            runGuarded([this] { panel->refresh(); }, [this](const QString &t) { emit failed(t); });
        });
    });
    connect(panel, &PatientHistoryPanel::failed, this, &PatientHistoryViews::failed);
}

void PatientHistoryViews::showTrend()
{
    Dataset &items = m_store.resultItems();
    // There is no current item to chart while the items list is closed, empty or inserting.
    if (!items.isOpen() || items.isEmpty() || items.state() == Dataset::State::Insert)
        throw Error(u"请选择结果项"_s);
    const QString code = items.text(tables::ResultItem::code).trimmed();
    const std::optional<PatientScope> scope = panel->scope();
    if (!scope)
        throw Error(u"请选择结果记录"_s);
    // Only the scope's patient is passed to trend; the code is the current item's trimmed code.
    const QList<TrendPoint> points = PatientHistory(m_store.db()).trend(scope->patient, code);
    // The patient name goes into the title only when the case-records dataset is open; otherwise
    // it is blank.
    const QString name = m_store.caseRecords().isOpen() ? m_store.caseRecords().text(tables::CaseRecord::name) : QString();
    TrendDialog dialog(u"%1 %2 趋势 — %3"_s.arg(code, items.text(tables::ResultItem::name), name),
                       items.text(tables::ResultItem::unit), points, m_parent);
    // Runs modally; showTrend returns when the dialog closes.
    dialog.exec();
}

} // namespace cbc
