/*
 * Adds a history action to the context menus of the case-record list and the result grid, and
 * opens a HistoryDialog for the current case record or result item. It also feeds notes on
 * corrected items into the result grid's model for the mark and the tooltip. Any error, including
 * having no current row, is emitted as failed through runGuarded.
 */
#include "records/ui/historyviews.h"

#include "db/tables.h"
#include "common/error.h"
#include "records/correcteditems.h"
#include "records/datastore.h"
#include "records/historytable.h"
#include "records/ui/datasetgrid.h"
#include "records/ui/historydialog.h"

#include <QAction>
#include <QMenu>

using namespace Qt::StringLiterals;

namespace cbc {

namespace {

QAction *addHistoryEntry(DatasetGrid *grid)
{
    // An existing menu is reused. Otherwise a new one is made as the grid's child and set on it.
    QMenu *menu = grid->contextMenu();
    if (!menu) {
        menu = new QMenu(grid);
        grid->setContextMenu(menu);
    }
    QAction *action = menu->addAction(u"修改记录"_s);
    action->setObjectName(u"historyAction"_s);
    return action;
}

// The key of the dataset's current row; empty when it has none.
QString currentKey(Dataset &dataset)
{
    // A closed or empty dataset, or a row being inserted, has no key to look up.
    if (!dataset.isOpen() || dataset.isEmpty() || dataset.state() == Dataset::State::Insert)
        return {};
    return dataset.text(dataset.keyField());
}

} // namespace

HistoryViews::HistoryViews(DataStore &store, DatasetGrid *caseRecordList, DatasetGrid *resultGrid, QWidget *parent)
    : QObject(parent)
    , caseRecordHistoryAction(addHistoryEntry(caseRecordList))
    , resultItemHistoryAction(addHistoryEntry(resultGrid))
    , m_store(store)
    , m_parent(parent)
    , m_correctedItems(new CorrectedItems(store.resultItems(), store.history(), this))
{
    // The callback captures this and is valid while HistoryViews lives.
    resultGrid->datasetModel().setCellNotes(
        [this](int row, const QString &field) { return correctedNote(row, field); });
    connect(caseRecordHistoryAction, &QAction::triggered, this, &HistoryViews::showCaseRecordHistory);
    connect(resultItemHistoryAction, &QAction::triggered, this, &HistoryViews::showResultItemHistory);
}

QString HistoryViews::correctedNote(int row, const QString &field) const
{
    return m_correctedItems->note(row, field);
}

void HistoryViews::show(const std::function<void()> &opening)
{
    runGuarded(opening, [this](const QString &text) { emit failed(text); });
}

void HistoryViews::showCaseRecordHistory()
{
    show([this] {
        const QString no = currentKey(m_store.caseRecords());
        // A thrown Error goes through runGuarded and becomes the failed signal.
        if (no.isEmpty())
            throw Error(u"请选择病历"_s);
        HistoryDialog dialog(u"%1（%2）及其结果的修改记录"_s.arg(historytext::rowName(tables::CaseRecord::table, no),
                                                             m_store.caseRecords().text(tables::CaseRecord::name)),
                             m_store.history().ofCaseRecord(no), m_parent);
        // The dialog is modal and lives on the stack, so it is destroyed when exec returns.
        dialog.exec();
    });
}

void HistoryViews::showResultItemHistory()
{
    show([this] {
        Dataset &items = m_store.resultItems();
        const QString key = currentKey(items);
        // With no current item, the same thrown path reports the error.
        if (key.isEmpty())
            throw Error(u"请选择结果项"_s);
        // The item's code is trimmed before it is placed in the heading.
        HistoryDialog dialog(u"%1（%2）的修改记录"_s.arg(historytext::rowName(tables::ResultItem::table, key),
                                                      items.text(tables::ResultItem::code).trimmed()),
                             m_store.history().ofRow(tables::ResultItem::table, key), m_parent);
        dialog.exec();
    });
}

} // namespace cbc
