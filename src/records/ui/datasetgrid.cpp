#include "records/ui/datasetgrid.h"

#include "common/error.h"
#include "records/dataset.h"

#include <QApplication>
#include <QMessageBox>
#include <QHeaderView>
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
    for (int c = 0; c < m_model.columns().size(); ++c)
        if (const int width = m_model.columns()[c].width; width > 0)
            setColumnWidth(c, width);

    connect(&dataset, &Dataset::currentRowChanged, this, &DatasetGrid::followCurrentRow);
    connect(&m_model, &QAbstractItemModel::modelReset, this, &DatasetGrid::followCurrentRow);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) { moveCurrentRow(current); });
}

void DatasetGrid::mouseReleaseEvent(QMouseEvent *event)
{
    QTableView::mouseReleaseEvent(event);
    emit mouseReleased(event->button());
}

void DatasetGrid::followCurrentRow()
{
    const int row = m_model.dataset().currentRow();
    if (row < 0 || row >= m_model.rowCount())
        return;
    m_syncing = true;
    selectionModel()->setCurrentIndex(m_model.index(row, std::max(0, currentIndex().column())),
                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_syncing = false;
}

void DatasetGrid::moveCurrentRow(const QModelIndex &index)
{
    if (m_syncing || !index.isValid() || index.row() == m_model.dataset().currentRow())
        return;
    try {
        m_model.dataset().moveTo(index.row());
    } catch (const Error &e) {
        // Finishing the pending change failed: the row stays where it was.
        QMessageBox::critical(this, QApplication::applicationDisplayName(), e.text());
        followCurrentRow();
    }
}

} // namespace cbc
