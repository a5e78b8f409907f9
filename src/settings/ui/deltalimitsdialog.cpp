/*
 * Shows the delta check table in a grid, lets an operator with the right edit, import or export
 * it, and stores it as a whole. Rows come from the repository into the grid through showLimits and
 * go back out through limitsInGrid. save checks them with deltaTableProblem before replaceAll
 * writes the whole list. Import only fills the grid and export only reads it, so rows reach the
 * store only through save. Each command that can throw Error is called through run, which shows
 * the error in a message box so it does not leave the slot.
 */
#include "settings/ui/deltalimitsdialog.h"

#include "analyzer/deltacsv.h"
#include "common/durablefile.h"
#include "common/error.h"
#include "common/tablefile.h"
#include "records/datastore.h"
#include "records/deltalimits.h"

#include <QApplication>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace cbc {

namespace {

// Creates a button owned by parent and adds it to the row. autoDefault is off so no button becomes
// the dialog's default, and Enter in a cell does not press 保存 or 关闭.
QPushButton *addButtonTo(QHBoxLayout *row, QWidget *parent, const QString &name, const QString &text)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setAutoDefault(false);
    row->addWidget(button);
    return button;
}

} // namespace

DeltaLimitsDialog::DeltaLimitsDialog(DataStore &store, QWidget *parent)
    : QDialog(parent)
    , m_store(store)
    , m_chooseOpen([this] {
        return QFileDialog::getOpenFileName(this, u"导入差值检查表"_s, {}, u"CSV 文件 (*.csv);;所有文件 (*)"_s);
    })
    , m_chooseSave([this] {
        return QFileDialog::getSaveFileName(this, u"导出差值检查表"_s, u"差值检查.csv"_s, u"CSV 文件 (*.csv)"_s);
    })
{
    setObjectName(u"deltaLimitsDialog"_s);
    setWindowTitle(u"差值检查"_s);
    resize(560, 480);
    // The three columns are code, largest change and days, in the order limitsInGrid reads them as
    // f[0], f[1] and f[2].
    grid = new QTableWidget(0, 3, this);
    grid->setObjectName(u"deltaLimitGrid"_s);
    grid->setHorizontalHeaderLabels({u"项目代码"_s, u"最大变化"_s, u"天数"_s});
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);

    auto *hint = new QLabel(u"同一病人（病历号相同）本次结果与上次结果相比，若上次结果在“天数”之内、"
                            "变化大于“最大变化”（按该项目的单位），结果表中标记“Δ”；正好等于不标记。没有行的项目不检查。"_s,
                            this);
    hint->setWordWrap(true);
    auto *buttons = new QHBoxLayout;
    addButton = addButtonTo(buttons, this, u"addDeltaRow"_s, u"增加行"_s);
    removeButton = addButtonTo(buttons, this, u"removeDeltaRow"_s, u"删除行"_s);
    importButton = addButtonTo(buttons, this, u"importDeltaLimits"_s, u"导入 CSV…"_s);
    exportButton = addButtonTo(buttons, this, u"exportDeltaLimits"_s, u"导出 CSV…"_s);
    buttons->addStretch();
    saveButton = addButtonTo(buttons, this, u"saveDeltaLimits"_s, u"保存"_s);
    QPushButton *closeButton = addButtonTo(buttons, this, u"closeDeltaLimits"_s, u"关闭"_s);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(hint);
    layout->addWidget(grid, 1);
    layout->addLayout(buttons);

    // The new row has no items. limitsInGrid reads its empty cells as empty strings, so a row left
    // blank still reaches deltaTableProblem on save.
    connect(addButton, &QPushButton::clicked, this, [this] {
        grid->insertRow(grid->rowCount());
        grid->setCurrentCell(grid->rowCount() - 1, 0);
    });
    // currentRow is -1 when no row is current, and the click then does nothing.
    connect(removeButton, &QPushButton::clicked, this, [this] {
        if (grid->currentRow() >= 0)
            grid->removeRow(grid->currentRow());
    });
    connect(importButton, &QPushButton::clicked, this, [this] { run([this] { importFile(); }); });
    connect(exportButton, &QPushButton::clicked, this, [this] { run([this] { exportFile(); }); });
    connect(saveButton, &QPushButton::clicked, this, [this] { run([this] { save(); }); });
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);

    // Everyone may look; only who may change the table gets the editing commands.
    const bool mayChange = store.session().may(Action::ChangeDeltaLimits);
    // Export stays enabled for everyone, because it only writes out what the grid shows.
    for (QPushButton *command : {addButton, removeButton, importButton, saveButton})
        command->setEnabled(mayChange);
    // Without edit triggers the rows can still be selected, but no cell can be changed.
    if (!mayChange)
        grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The load goes through run, so a read failure shows a message and leaves the grid with no
    // rows instead of throwing out of the constructor.
    run([this] { showLimits(DeltaLimitRepository(m_store.db()).all()); });
}

void DeltaLimitsDialog::setFileChoosers(FileChooser open, FileChooser save)
{
    m_chooseOpen = std::move(open);
    m_chooseSave = std::move(save);
}

// Reads each cell trimmed. A cell that was never edited has no item and gives an empty string, so
// every row yields exactly three fields and f[0] to f[2] always exist.
QList<DeltaLimit> DeltaLimitsDialog::limitsInGrid() const
{
    QList<DeltaLimit> limits;
    for (int row = 0; row < grid->rowCount(); ++row) {
        QStringList f;
        for (int column = 0; column < grid->columnCount(); ++column) {
            const QTableWidgetItem *cell = grid->item(row, column);
            f << (cell ? cell->text().trimmed() : QString());
        }
        limits.append({f[0], f[1], f[2]});
    }
    return limits;
}

void DeltaLimitsDialog::showLimits(const QList<DeltaLimit> &limits)
{
    // The grid is emptied first, so afterwards it holds exactly the given limits, in their order.
    grid->setRowCount(0);
    for (const DeltaLimit &limit : limits) {
        const int row = grid->rowCount();
        grid->insertRow(row);
        grid->setItem(row, 0, new QTableWidgetItem(limit.code));
        grid->setItem(row, 1, new QTableWidgetItem(limit.maxChange));
        grid->setItem(row, 2, new QTableWidgetItem(limit.days));
    }
}

// Nothing is stored while deltaTableProblem reports a problem. The reported row is selected and
// its number is shown 1-based, e.g. problem->row 2 is shown as "第 3 行".
void DeltaLimitsDialog::save()
{
    const QList<DeltaLimit> limits = limitsInGrid();
    if (const std::optional<DeltaTableProblem> problem = deltaTableProblem(limits)) {
        grid->selectRow(int(problem->row));
        throw Error(u"第 %1 行：%2"_s.arg(problem->row + 1).arg(problem->reason));
    }
    // The whole list replaces the stored table, together with the session and the history. The
    // count in the message is the number of rows just saved.
    DeltaLimitRepository(m_store.db()).replaceAll(limits, m_store.session(), m_store.history());
    QMessageBox::information(this, windowTitle(), u"已保存 %1 行差值检查"_s.arg(limits.size()));
}

void DeltaLimitsDialog::importFile()
{
    // An empty path means the operator cancelled, and the grid is left as it was.
    const QString path = m_chooseOpen();
    if (path.isEmpty())
        return;
    // Shown, not stored: 保存 stores what the grid then holds.
    showLimits(deltaLimitsFromCsv(readTableFile(path, u"差值检查表"_s)));
}

void DeltaLimitsDialog::exportFile()
{
    const QString path = m_chooseSave();
    // Writes what the grid holds at that moment, including edits that are not saved yet. When the
    // operator cancels, no file is written.
    if (!path.isEmpty())
        writeFileDurably(path, deltaLimitsToCsv(limitsInGrid()));
}

// Only Error is caught here. Any other exception leaves the command.
void DeltaLimitsDialog::run(const std::function<void()> &command)
{
    try {
        command();
    } catch (const Error &e) {
        QMessageBox::critical(this, QApplication::applicationDisplayName(), e.text());
    }
}

} // namespace cbc
