#pragma once

#include "records/ui/datasetmodel.h"

#include <QTableView>
#include <functional>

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
    // Asked before a click or a key moves the current row; false keeps the row where it is (the
    // operator cancelled leaving a row with unsaved changes).
    void setLeaveCheck(std::function<bool()> check) { m_leaveCheck = std::move(check); }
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
    std::function<bool()> m_leaveCheck;
    QMenu *m_contextMenu = nullptr;
};

} // namespace cbc
