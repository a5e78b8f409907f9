#pragma once

#include <QObject>
#include <QStyledItemDelegate>

class QAction;
class QWidget;

namespace cbc {

class DataStore;
class DatasetGrid;
class DeltaMarks;
class HistoryViews;
class PatientHistoryPanel;

// The flag column of the result grid: "Δ" after the flag where the cell's note is a delta finding.
class DeltaMarkDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The text the cell shows.
    static QString textOf(const QModelIndex &index);

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
};

// A patient's earlier results in the lists: the "历史结果" panel, which follows the result items
// list; "Δ" after the flag of an item that changed beyond the delta table, with the previous value
// and time in its tooltip; and "趋势图" in the result grid's menu.
class PatientHistoryViews : public QObject
{
    Q_OBJECT

public:
    PatientHistoryViews(DataStore &store, DatasetGrid *resultGrid, HistoryViews *history, QWidget *parent);

    PatientHistoryPanel *panel;
    QAction *trendAction; // 趋势图 of the result grid

    // The trend of the current item's parameter over the patient's result sets.
    void showTrend();

signals:
    void failed(const QString &text);

private:
    DataStore &m_store;
    QWidget *m_parent;
    DeltaMarks *m_deltaMarks;
    bool m_refreshQueued = false;
};

} // namespace cbc
