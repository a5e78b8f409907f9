#pragma once

#include "records/changehistory.h"

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>

namespace cbc {

// How a history is shown to the operator, in the "修改记录" window and by `cbcdesk history`: one
// line a changed field, with the row and the field named as the screens name them.
namespace historytext {
QStringList columnTitles();
QStringList lineOf(const HistoryEntry &entry);
QString rowName(const QString &table, const QString &key);
QString fieldName(const QString &table, const QString &field);
} // namespace historytext

// A read-only table of history lines.
class HistoryTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit HistoryTableModel(QList<HistoryEntry> entries, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<QStringList> m_lines;
};

} // namespace cbc
