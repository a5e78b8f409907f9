/*
 * Shows the reference ranges by sex and age in an eight-column grid and stores them as a whole.
 * Rows come from the repository into the grid through showRanges and return through rangesInGrid.
 * save checks them with rangeTableProblem before replaceAll writes the whole list. Import only
 * fills the grid and export only reads it, so rows reach the store only through save. Commands
 * that can throw Error go through run, which shows the error in a message box.
 */
#include "settings/ui/patientrangesdialog.h"

#include "analyzer/rangecsv.h"
#include "analyzer/rangetablecheck.h"
#include "common/durablefile.h"
#include "common/error.h"
#include "common/tablefile.h"
#include "records/datastore.h"
#include "records/patientranges.h"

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

// The field order matches the grid's columns and the order rangesInGrid reads them, so a range
// shown and then read back keeps each field in its column.
QStringList fieldsOf(const ReferenceRange &range)
{
    return {range.code, range.sex, range.ageFrom, range.ageTo, range.low, range.high, range.criticalLow, range.criticalHigh};
}

// Creates a button owned by parent and adds it to the row. autoDefault is off so no button becomes
// the dialog's default, and Enter in a cell presses none of them.
QPushButton *addButtonTo(QHBoxLayout *row, QWidget *parent, const QString &name, const QString &text)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setAutoDefault(false);
    row->addWidget(button);
    return button;
}

} // namespace

PatientRangesDialog::PatientRangesDialog(DataStore &store, QWidget *parent)
    : QDialog(parent)
    , m_store(store)
    , m_chooseOpen([this] {
        return QFileDialog::getOpenFileName(this, u"导入参考范围"_s, {}, u"CSV 文件 (*.csv);;所有文件 (*)"_s);
    })
    , m_chooseSave([this] {
        return QFileDialog::getSaveFileName(this, u"导出参考范围"_s, u"参考范围.csv"_s, u"CSV 文件 (*.csv)"_s);
    })
{
    setObjectName(u"patientRangesDialog"_s);
    setWindowTitle(u"按性别和年龄的参考范围"_s);
    resize(820, 560);
    // The eight columns follow the order of fieldsOf, which rangesInGrid reads back as f[0] to
    // f[7].
    grid = new QTableWidget(0, 8, this);
    grid->setObjectName(u"patientRangeGrid"_s);
    grid->setHorizontalHeaderLabels(
        {u"项目代码"_s, u"性别"_s, u"起始年龄"_s, u"截止年龄"_s, u"下限"_s, u"上限"_s, u"危急下限"_s, u"危急上限"_s});
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);

    auto *hint = new QLabel(u"性别：男、女或空（不限）。年龄：数字加 d（天）、m（月）或 y（年），起始含、截止不含，空为不限。"
                            "没有匹配的项目仍按“最小值/最大值”判断。"_s,
                            this);
    hint->setWordWrap(true);
    auto *buttons = new QHBoxLayout;
    addButton = addButtonTo(buttons, this, u"addRangeRow"_s, u"增加行"_s);
    removeButton = addButtonTo(buttons, this, u"removeRangeRow"_s, u"删除行"_s);
    importButton = addButtonTo(buttons, this, u"importRanges"_s, u"导入 CSV…"_s);
    exportButton = addButtonTo(buttons, this, u"exportRanges"_s, u"导出 CSV…"_s);
    buttons->addStretch();
    saveButton = addButtonTo(buttons, this, u"saveRanges"_s, u"保存"_s);
    QPushButton *closeButton = addButtonTo(buttons, this, u"closeRanges"_s, u"关闭"_s);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(hint);
    layout->addWidget(grid, 1);
    layout->addLayout(buttons);

    connect(addButton, &QPushButton::clicked, this, [this] { addRow(); });
    connect(removeButton, &QPushButton::clicked, this, [this] { removeRow(); });
    connect(importButton, &QPushButton::clicked, this, [this] { run([this] { importFile(); }); });
    connect(exportButton, &QPushButton::clicked, this, [this] { run([this] { exportFile(); }); });
    connect(saveButton, &QPushButton::clicked, this, [this] { run([this] { save(); }); });
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);

    // Everyone may look; only who may change ranges gets the editing commands.
    const bool mayChange = store.session().may(Action::ChangeRanges);
    // Export stays enabled for everyone, because it only writes out what the grid shows.
    for (QPushButton *command : {addButton, removeButton, importButton, saveButton})
        command->setEnabled(mayChange);
    // Without edit triggers the rows can still be selected, but no cell can be changed.
    if (!mayChange)
        grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The load goes through run, so a read failure shows a message and leaves the grid with no
    // rows instead of throwing out of the constructor.
    run([this] { showRanges(PatientRangeRepository(m_store.db()).all()); });
}

void PatientRangesDialog::setFileChoosers(FileChooser open, FileChooser save)
{
    m_chooseOpen = std::move(open);
    m_chooseSave = std::move(save);
}

// Reads each cell trimmed. A cell that was never edited has no item and gives an empty string, so
// each row yields eight fields and f[0] to f[7] always exist.
QList<ReferenceRange> PatientRangesDialog::rangesInGrid() const
{
    QList<ReferenceRange> ranges;
    for (int row = 0; row < grid->rowCount(); ++row) {
        QStringList f;
        for (int column = 0; column < grid->columnCount(); ++column) {
            const QTableWidgetItem *cell = grid->item(row, column);
            f << (cell ? cell->text().trimmed() : QString());
        }
        ranges.append({f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7]});
    }
    return ranges;
}

void PatientRangesDialog::showRanges(const QList<ReferenceRange> &ranges)
{
    // The grid is emptied first, so afterwards it holds exactly the given ranges, in their order.
    grid->setRowCount(0);
    for (const ReferenceRange &range : ranges) {
        const int row = grid->rowCount();
        grid->insertRow(row);
        const QStringList fields = fieldsOf(range);
        for (int column = 0; column < fields.size(); ++column)
            grid->setItem(row, column, new QTableWidgetItem(fields[column]));
    }
}

void PatientRangesDialog::addRow()
{
    // The new row goes at the end and becomes current. Its empty cells read as empty strings until
    // something is typed in them.
    const int row = grid->rowCount();
    grid->insertRow(row);
    grid->setCurrentCell(row, 0);
    grid->editItem(grid->item(row, 0));
}

void PatientRangesDialog::removeRow()
{
    // currentRow is -1 when no row is current, and the click then does nothing.
    if (grid->currentRow() >= 0)
        grid->removeRow(grid->currentRow());
}

void PatientRangesDialog::save()
{
    const QList<ReferenceRange> ranges = rangesInGrid();
    // Nothing is stored while rangeTableProblem reports a problem. The reported row is selected
    // and its number is shown 1-based, e.g. problem->row 0 is shown as "第 1 行".
    if (const std::optional<RangeTableProblem> problem = rangeTableProblem(ranges)) {
        grid->selectRow(int(problem->row));
        throw Error(u"第 %1 行：%2"_s.arg(problem->row + 1).arg(problem->reason));
    }
    // The whole list replaces the stored ranges, together with the session and the history. The
    // count in the message is the number of rows just saved.
    PatientRangeRepository(m_store.db()).replaceAll(ranges, m_store.session(), m_store.history());
    QMessageBox::information(this, windowTitle(), u"已保存 %1 条参考范围，下次“开始”时生效"_s.arg(ranges.size()));
}

void PatientRangesDialog::importFile()
{
    // An empty path means the operator cancelled, and the grid is left as it was.
    const QString path = m_chooseOpen();
    if (path.isEmpty())
        return;
    // Shown, not stored: 保存 stores what the grid then holds.
    showRanges(rangesFromCsv(readTableFile(path, u"参考范围文件"_s)));
}

void PatientRangesDialog::exportFile()
{
    const QString path = m_chooseSave();
    // Writes what the grid holds at that moment, including edits that are not saved yet. When the
    // operator cancels, no file is written.
    if (!path.isEmpty())
        writeFileDurably(path, rangesToCsv(rangesInGrid()));
}

// Only Error is caught here. Any other exception leaves the command.
void PatientRangesDialog::run(const std::function<void()> &command)
{
    try {
        command();
    } catch (const Error &e) {
        QMessageBox::critical(this, QApplication::applicationDisplayName(), e.text());
    }
}

} // namespace cbc
