/*
 * Presents a Dataset's listed rows as a flat table whose columns are described by GridColumn.
 * Dataset signals are turned into model resets, row inserts and dataChanged. Rows arrive in
 * batches through fetchMore. After construction and after each reset, locateSoon queues one
 * deferred locate so the full length becomes known. data derives each cell's text and colours from
 * the note callback, the flag field, the alert field and the column's settings. Fetch and locate
 * errors are emitted as fetchFailed rather than thrown.
 */
#include "records/ui/datasetmodel.h"

#include "analyzer/referenceranges.h"
#include "common/error.h"
#include "db/dataset.h"
#include "common/dayformat.h"

#include <QDate>
#include <QTimer>

namespace cbc {

DatasetModel::DatasetModel(Dataset &dataset, QList<GridColumn> columns, QObject *parent)
    : QAbstractTableModel(parent)
    , m_dataset(dataset)
    , m_columns(std::move(columns))
{
    // A reset of the dataset's rows resets the model and then queues a locate.
    connect(&m_dataset, &Dataset::rowsReset, this, [this] {
        beginResetModel();
        endResetModel();
        locateSoon();
    });
    // The two signals must pair, so that each beginInsertRows is closed by the following
    // endInsertRows.
    connect(&m_dataset, &Dataset::rowsAboutToBeFetched, this,
            [this](int first, int last) { beginInsertRows({}, first, last); });
    connect(&m_dataset, &Dataset::rowsFetched, this, [this] { endInsertRows(); });
    connect(&m_dataset, &Dataset::rowUpdated, this, &DatasetModel::refreshRow);
    // The row being edited or inserted shows its pending values.
    connect(&m_dataset, &Dataset::currentRowChanged, this, [this] {
        if (m_dataset.isEditing())
            refreshRow(m_dataset.currentRow());
    });
    // The first locate also runs deferred, after the first rows are shown.
    locateSoon();
}

void DatasetModel::refreshRow(int row)
{
    // Rows outside the listed range, such as -1, are ignored.
    if (row >= 0 && row < rowCount())
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void DatasetModel::locateSoon()
{
    // The first screen shows first; then the list learns its length, so the scroll bar is true and
    // any row is one read away.
    if (!m_dataset.canLocate() || m_locatePending)
        return;
    // The flag keeps a single locate queued, however many resets arrive before it runs.
    m_locatePending = true;
    // A zero-delay timer runs after control returns to the event loop, so the first screen is
    // painted first.
    QTimer::singleShot(0, this, [this] {
        m_locatePending = false;
        // Checked again, since the dataset may have changed while the locate was queued.
        if (m_dataset.canLocate())
            runGuarded([this] { m_dataset.locate(); }, [this](const QString &text) { emit fetchFailed(text); });
    });
}

bool DatasetModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && m_dataset.canFetchMore();
}

void DatasetModel::fetchMore(const QModelIndex &parent)
{
    if (parent.isValid())
        return;
    // On a failure the rows read so far stay listed.
    runGuarded([this] { m_dataset.fetchMore(); }, [this](const QString &text) { emit fetchFailed(text); });
}

int DatasetModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: only the root has rows, counted from the rows read so far.
    return parent.isValid() ? 0 : m_dataset.listedRowCount();
}

int DatasetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant DatasetModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const GridColumn &column = m_columns[index.column()];
    // The note callback is asked only for roles that use it.
    const bool needsNote = role == Qt::BackgroundRole || role == Qt::ToolTipRole
                           || (role == Qt::DisplayRole && column.markWhenNoted);
    const QString note = needsNote && m_notes ? m_notes(index.row(), column.field) : QString();
    // The checks run in order. A noted cell stays amber even in a critical or alert row, and
    // either kind of row outranks the column's own background.
    if (role == Qt::BackgroundRole && !note.isEmpty())
        return QColor(255, 236, 179); // a noted cell: pale amber
    if (role == Qt::ToolTipRole && !note.isEmpty())
        return note;
    if (role == Qt::BackgroundRole && (holdsCriticalFlag(index.row()) || isAlertRow(index.row())))
        return QColor(255, 205, 205); // a critical value: the whole row light red
    if (role == Qt::BackgroundRole)
        return column.background.isValid() ? QVariant(column.background) : QVariant();
    if (role == Qt::ForegroundRole)
        return column.showsFlag ? flagColour(index.row()) : QVariant();
    // Only display and tooltip text remain past this point.
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    const QString &field = column.field;
    const QVariant value = m_dataset.valueAt(index.row(), field);
    // Day fields return their formatted day and skip the note mark, shownAs and whenEmpty.
    if (m_dataset.isDayField(field))
        return dayText(value);
    const QString text = value.toString();
    // The mark is added to display text only. A noted tooltip returned the note earlier.
    if (role == Qt::DisplayRole && column.markWhenNoted && !note.isEmpty())
        return text + QString::fromUtf16(u" *");
    // shownAs is matched on the stored text. For example, "1" is shown as its mapped word.
    if (const auto shown = column.shownAs.constFind(text); shown != column.shownAs.cend())
        return *shown;
    // whenEmpty replaces only an empty text, and only when it is set.
    return text.isEmpty() && !column.whenEmpty.isEmpty() ? column.whenEmpty : text;
}

QVariant DatasetModel::flagColour(int row) const
{
    if (m_flagField.isEmpty())
        return {};
    const QString flag = m_dataset.valueAt(row, m_flagField).toString();
    // "↑" or a critical flag draws red, and "↓" draws blue. A flag holding both arrows draws red,
    // because "↑" is tested first.
    if (flag.contains(u'↑') || isCriticalFlag(flag))
        return QColor(Qt::red);
    if (flag.contains(u'↓'))
        return QColor(Qt::blue);
    return {};
}

bool DatasetModel::holdsCriticalFlag(int row) const
{
    // No flag field set means no row is critical.
    return !m_flagField.isEmpty() && isCriticalFlag(m_dataset.valueAt(row, m_flagField).toString());
}

bool DatasetModel::isAlertRow(int row) const
{
    // An alert row needs an exact match of the alert field's text.
    return !m_alertField.isEmpty() && m_dataset.valueAt(row, m_alertField).toString() == m_alertText;
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and other roles fall back to the base class.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    return m_columns[section].title;
}

} // namespace cbc
