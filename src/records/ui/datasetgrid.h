#pragma once

#include "records/ui/datasetmodel.h"

#include <QTableView>

class QMenu;

namespace cbc {

// A read-only grid over a dataset. Its highlighted line is the dataset's current row: a click
// moves the current row, and a move of the current row elsewhere moves the highlight. The
// keyboard moves only the current row; a mouse button released anywhere over the grid, its
// title row included, is announced.
class DatasetGrid : public QTableView
{
    Q_OBJECT

public:
    DatasetGrid(Dataset &dataset, QList<GridColumn> columns, QWidget *parent = nullptr);

    DatasetModel &datasetModel() { return m_model; }
    // Opened by the right button, after mouseReleased was announced, and by the menu key.
    void setContextMenu(QMenu *menu) { m_contextMenu = menu; }
    QMenu *contextMenu() const { return m_contextMenu; }

signals:
    // A mouse button was released over the grid, after the clicked line became current.
    void mouseReleased(Qt::MouseButton button);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void followCurrentRow();
    void moveCurrentRow(const QModelIndex &index);
    void announceRelease(Qt::MouseButton button, const QPoint &globalPosition);

    DatasetModel m_model;
    bool m_syncing = false;
    QMenu *m_contextMenu = nullptr;
};

} // namespace cbc
