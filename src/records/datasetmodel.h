#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QString>

namespace cbc {

class Dataset;

struct GridColumn
{
    QString title;
    QString field;
    int width = 0; // 0: the view's default
};

// A read-only table model over a dataset's rows, for the lists of the main window.
class DatasetModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    DatasetModel(Dataset &dataset, QList<GridColumn> columns, QObject *parent = nullptr);

    Dataset &dataset() { return m_dataset; }
    const QList<GridColumn> &columns() const { return m_columns; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    void refreshRow(int row);

    Dataset &m_dataset;
    QList<GridColumn> m_columns;
};

} // namespace cbc
