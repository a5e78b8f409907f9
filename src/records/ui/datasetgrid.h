#pragma once

#include "records/datasetmodel.h"

#include <QTableView>

namespace cbc {

// A read-only grid over a dataset. Its highlighted line is the dataset's current row: a click
// moves the current row, and a move of the current row elsewhere moves the highlight.
class DatasetGrid : public QTableView
{
    Q_OBJECT

public:
    DatasetGrid(Dataset &dataset, QList<GridColumn> columns, QWidget *parent = nullptr);

    DatasetModel &datasetModel() { return m_model; }

signals:
    // A mouse button was released over the grid, after the clicked line became current.
    void mouseReleased(Qt::MouseButton button);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void followCurrentRow();
    void moveCurrentRow(const QModelIndex &index);

    DatasetModel m_model;
    bool m_syncing = false;
};

} // namespace cbc
