/*
 * Builds a dialog that lists HistoryEntry rows through a HistoryTableModel in a read-only table,
 * with a heading above the table and a single close button below it. The model is a child of the
 * table.
 */
#include "records/ui/historydialog.h"

#include "records/historytable.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace cbc {

namespace {

constexpr int kWidestColumn = 260; // long texts (histograms) are cut; the tooltip shows them whole

} // namespace

HistoryDialog::HistoryDialog(const QString &heading, QList<HistoryEntry> entries, QWidget *parent)
    : QDialog(parent)
    , m_table(new QTableView(this))
{
    setObjectName(u"historyDialog"_s);
    setWindowTitle(u"修改记录"_s);
    // Tested before the entries are moved into the model.
    const bool empty = entries.isEmpty();
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(empty ? heading + u"：没有修改记录"_s : heading, this);
    title->setObjectName(u"historyHeading"_s);
    layout->addWidget(title);

    m_table->setModel(new HistoryTableModel(std::move(entries), m_table));
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setWordWrap(false);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->resizeColumnsToContents();
    for (int column = 0; column < m_table->model()->columnCount(); ++column)
        m_table->setColumnWidth(column, std::min(m_table->columnWidth(column) + 12, kWidestColumn));
    m_table->scrollToBottom(); // the latest change in view
    layout->addWidget(m_table, 1);

    auto *buttons = new QDialogButtonBox(this);
    // The only button has the reject role, so closing and Escape both call reject.
    buttons->addButton(u"关闭"_s, QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(980, 420);
}

} // namespace cbc
