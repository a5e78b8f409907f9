/*
 * Shows a Dataset through a DatasetModel in a read-only table with single-row selection, and keeps
 * the highlighted line and the dataset's current row in step in both directions. followCurrentRow
 * copies the dataset's row into the selection while m_syncing is set. A selection change reaches
 * moveCurrentRow, which asks the leave check and then moves the dataset. When the check refuses or
 * the move fails, the highlight goes back to the dataset's row. Mouse releases on the table and on
 * both header viewports go through announceRelease, which emits mouseReleased and opens the
 * context menu for the right button.
 */
#include "records/ui/datasetgrid.h"

#include "common/error.h"
#include "db/dataset.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>

namespace cbc {

DatasetGrid::DatasetGrid(Dataset &dataset, QList<GridColumn> columns, QWidget *parent)
    : QTableView(parent)
    , m_model(dataset, std::move(columns))
{
    setModel(&m_model);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    verticalHeader()->setDefaultSectionSize(22);
    verticalHeader()->setMinimumWidth(14);
    horizontalHeader()->setHighlightSections(false);
    // A click on a title neither sorts nor selects a column; it counts as a click on the list.
    horizontalHeader()->setSectionsClickable(false);
    // Filtering the header viewports lets releases over the column titles and row numbers be
    // announced too.
    horizontalHeader()->viewport()->installEventFilter(this);
    verticalHeader()->viewport()->installEventFilter(this);
    // A positive width is fixed. A width of 0 resizes the column to its contents.
    for (int c = 0; c < m_model.columns().size(); ++c) {
        if (const int width = m_model.columns()[c].width; width > 0)
            setColumnWidth(c, width);
        else
            horizontalHeader()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    }

    // After a model reset, the highlight follows the dataset's current row again.
    connect(&dataset, &Dataset::currentRowChanged, this, &DatasetGrid::followCurrentRow);
    connect(&m_model, &DatasetModel::fetchFailed, this,
            [this](const QString &text) { QMessageBox::critical(this, QApplication::applicationDisplayName(), text); });
    connect(&m_model, &QAbstractItemModel::modelReset, this, &DatasetGrid::followCurrentRow);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) { moveCurrentRow(current); });
}

void DatasetGrid::mouseReleaseEvent(QMouseEvent *event)
{
    // The base class runs first, so a clicked line is already current when the release is
    // announced.
    QTableView::mouseReleaseEvent(event);
    announceRelease(event->button(), event->globalPosition().toPoint());
}

bool DatasetGrid::eventFilter(QObject *watched, QEvent *event)
{
    // The filter only watches. It never consumes the event.
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto *release = static_cast<QMouseEvent *>(event);
        announceRelease(release->button(), release->globalPosition().toPoint());
    }
    return QTableView::eventFilter(watched, event);
}

void DatasetGrid::contextMenuEvent(QContextMenuEvent *event)
{
    // The right button opens the menu on its release, after the click was handled.
    if (event->reason() == QContextMenuEvent::Mouse || !m_contextMenu) {
        event->accept();
        return;
    }
    // Only a keyboard request reaches this point. The menu opens at the current line's
    // bottom-left, or at the viewport's top-left when there is no current index.
    const QRect line = visualRect(currentIndex());
    m_contextMenu->popup(viewport()->mapToGlobal(line.isValid() ? line.bottomLeft() : QPoint()));
}

void DatasetGrid::announceRelease(Qt::MouseButton button, const QPoint &globalPosition)
{
    emit mouseReleased(button);
    // This is the single place a right-click menu opens, on release, for both the table and its
    // headers.
    if (button == Qt::RightButton && m_contextMenu)
        m_contextMenu->popup(globalPosition);
}

void DatasetGrid::followCurrentRow()
{
    const int row = m_model.dataset().currentRow();
    // A row of -1 or a row not yet fetched leaves the highlight unchanged.
    if (row < 0 || row >= m_model.rowCount())
        return;
    // The flag makes moveCurrentRow ignore the currentRowChanged that setCurrentIndex fires.
    m_syncing = true;
    // The current column is kept, or column 0 when there is none.
    selectionModel()->setCurrentIndex(m_model.index(row, std::max(0, currentIndex().column())),
                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_syncing = false;
}

void DatasetGrid::moveCurrentRow(const QModelIndex &index)
{
    // Ignores the grid's own syncing, invalid indexes and the row that is already current.
    if (m_syncing || !index.isValid() || index.row() == m_model.dataset().currentRow())
        return;
    // A refused leave puts the highlight back on the dataset's row.
    if (m_leaveCheck && !m_leaveCheck()) {
        followCurrentRow();
        return;
    }
    // runGuarded returns false on an error after showing its text in a critical box.
    const bool moved = runGuarded([&] { m_model.dataset().moveTo(index.row()); }, [this](const QString &text) {
        QMessageBox::critical(this, QApplication::applicationDisplayName(), text);
    });
    if (!moved)
        followCurrentRow(); // finishing the pending change failed: the row stays where it was
}

} // namespace cbc
