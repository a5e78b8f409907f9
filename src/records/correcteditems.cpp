/*
 * Caches, by item key, the original values that the change history holds, so the grid can show
 * what the analyzer sent for corrected items. Any reset or stored row of the dataset marks the
 * cache stale, and the next note call reloads it.
 */
#include "records/correcteditems.h"

#include "common/error.h"
#include "db/dataset.h"
#include "db/tables.h"

using namespace Qt::StringLiterals;

namespace cbc {

CorrectedItems::CorrectedItems(Dataset &items, const ChangeHistory &history, QObject *parent)
    : QObject(parent)
    , m_items(items)
    , m_history(history)
{
    const auto markStale = [this] { m_stale = true; };
    connect(&m_items, &Dataset::rowsReset, this, markStale);
    connect(&m_items, &Dataset::rowUpdated, this, markStale);
}

QString CorrectedItems::note(int row, const QString &field) const
{
    namespace ResultItem = tables::ResultItem;
    // Only the value and the item name carry notes; other fields return empty without touching the
    // cache.
    if (field != ResultItem::value && field != ResultItem::name)
        return {};
    if (m_stale)
        refresh();
    const auto item = m_originals.constFind(m_items.valueAt(row, m_items.keyField()).toString());
    if (item == m_originals.constEnd() || !item->contains(field))
        return {};
    const QString original = item->value(field);
    return field == ResultItem::value ? u"已修改，仪器原值：%1"_s.arg(original) : u"已修改，原项目名：%1"_s.arg(original);
}

void CorrectedItems::refresh() const
{
    // Cleared before the query, so a failed read leaves no marks and is not retried on every
    // paint.
    m_stale = false;
    m_originals.clear();
    if (!m_items.isOpen())
        return;
    QStringList keys;
    for (int row = 0; row < m_items.rowCount(); ++row)
        keys << m_items.valueAt(row, m_items.keyField()).toString();
    try {
        m_originals = m_history.originalValuesOfItems(keys);
    } catch (const Error &) {
        // The marks are a hint while painting: a database fault shows when the operator acts next.
    }
}

} // namespace cbc
