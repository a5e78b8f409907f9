#pragma once

#include <QObject>
#include <functional>

class QAction;
class QWidget;

namespace cbc {

class CorrectedItems;
class DatasetGrid;
class DataStore;

// The history in the lists: "修改记录" in the menus of the case-record list and of the result
// grid, and the mark on a corrected result item. Nothing else of the lists changes.
class HistoryViews : public QObject
{
    Q_OBJECT

public:
    HistoryViews(DataStore &store, DatasetGrid *caseRecordList, DatasetGrid *resultGrid, QWidget *parent);

    QAction *caseRecordHistoryAction; // 修改记录 of the case-record list
    QAction *resultItemHistoryAction; // 修改记录 of the result grid

    // What a corrected cell held at first, for its mark and tooltip; empty for any other cell.
    QString correctedNote(int row, const QString &field) const;

    // The current case record's history with its result sets', or the current result item's.
    void showCaseRecordHistory();
    void showResultItemHistory();

signals:
    void failed(const QString &text);

private:
    void show(const std::function<void()> &opening);

    DataStore &m_store;
    QWidget *m_parent;
    CorrectedItems *m_correctedItems;
};

} // namespace cbc
