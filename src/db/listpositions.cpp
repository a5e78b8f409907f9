/*
 * Maps each position of a located list to a key and a packed row through the Reading callbacks.
 * recount turns the group counts into start positions, groupOf finds the group holding a position,
 * and readKeys fills that group's keys once. page reads and caches rows 256 at a time, keeping the
 * most recently used pages. removeAt and keepRows adjust the counts and the cached pages.
 */
#include "db/listpositions.h"

#include <algorithm>
#include <iterator>

namespace cbc {

ListPositions::ListPositions(std::vector<Group> groups, Reading reading)
    : m_groups(std::move(groups))
    , m_reading(std::move(reading))
{
    recount();
}

// Starts are running sums of the counts: counts 3, 0, 5 give starts 0, 3, 3 and a total of 8.
void ListPositions::recount()
{
    m_starts.resize(m_groups.size());
    int start = 0;
    for (size_t i = 0; i < m_groups.size(); ++i) {
        m_starts[i] = start;
        start += m_groups[i].count;
    }
    m_total = start;
}

int ListPositions::groupOf(int position) const
{
    // The last group starting at or before the position that holds rows.
    const auto after = std::upper_bound(m_starts.begin(), m_starts.end(), position);
    // upper_bound finds the first group starting after the position; with starts 0, 3, 3, position
    // 3 lands on the third group, because the empty second group shares its start.
    int group = int(after - m_starts.begin()) - 1;
    while (group > 0 && m_groups[group].count == 0)
        --group;
    return group;
}

void ListPositions::readKeys(Group &group)
{
    if (group.keysRead)
        return;
    std::vector<qint64> keys = m_reading.keysOf(group);
    // Keys this list wrote are dropped, then the keys are padded with kGone or cut to the located
    // count: a group counted at 5 that reads 3 keys holds them and two kGone.
    std::erase_if(keys, [this](qint64 key) { return m_written.contains(key); });
    keys.resize(group.count, kGone);
    group.keys = std::move(keys);
    group.keysRead = true;
}

qint64 ListPositions::keyAt(int position)
{
    const int index = groupOf(position);
    Group &group = m_groups[index];
    readKeys(group);
    return group.keys[position - m_starts[index]];
}

QList<QByteArray> &ListPositions::page(int number)
{
    // The page number moves to the end of the use list on every call, whether or not the page is
    // cached.
    m_pageUse.removeOne(number);
    m_pageUse.append(number);
    if (const auto found = m_pages.find(number); found != m_pages.end())
        return *found;
    const int first = number * kPageRows;
    // The last page may be short: page 2 of a 600-row list covers positions 512 to 599.
    const int last = std::min(first + kPageRows, m_total) - 1;
    std::vector<qint64> keys;
    keys.reserve(last - first + 1);
    for (int position = first; position <= last; ++position)
        keys.push_back(keyAt(position));
    std::vector<qint64> stored;
    std::copy_if(keys.begin(), keys.end(), std::back_inserter(stored), [](qint64 key) { return key != kGone; });
    // rowsOf is never asked for no keys; a key missing from its answer, like a kGone position,
    // becomes an empty row.
    const QHash<qint64, QByteArray> rows = stored.empty() ? QHash<qint64, QByteArray>() : m_reading.rowsOf(stored);
    QList<QByteArray> &read = m_pages[number];
    read.reserve(qsizetype(keys.size()));
    for (qint64 key : keys)
        read.append(rows.value(key));
    forgetFarPages(number);
    return read;
}

void ListPositions::forgetFarPages(int keep)
{
    // Drops the least recently used page numbers until 24 remain; the page being returned keeps
    // its rows even when its number is taken.
    while (m_pageUse.size() > kKeptPages) {
        const int oldest = m_pageUse.takeFirst();
        if (oldest != keep)
            m_pages.remove(oldest);
    }
}

QByteArray ListPositions::rowAt(int position)
{
    if (position < 0 || position >= m_total)
        return {};
    return page(position / kPageRows).at(position % kPageRows);
}

void ListPositions::replaceRow(int position, const QByteArray &row)
{
    if (const auto found = m_pages.find(position / kPageRows); found != m_pages.end())
        (*found)[position % kPageRows] = row;
}

void ListPositions::removeAt(int position)
{
    const int index = groupOf(position);
    Group &group = m_groups[index];
    // Keys are read before the erase, so the erased key is this row's own key.
    readKeys(group);
    group.keys.erase(group.keys.begin() + (position - m_starts[index]));
    --group.count;
    recount();
    // Every page from the removed row on now starts a row later.
    const int from = position / kPageRows;
    for (auto it = m_pages.begin(); it != m_pages.end();) {
        if (it.key() >= from) {
            m_pageUse.removeOne(it.key());
            it = m_pages.erase(it);
        } else {
            ++it;
        }
    }
}

void ListPositions::keepRows(int first, const QList<QByteArray> &rows)
{
    // Only whole pages: a page is either read in full or not at all.
    const int end = first + int(rows.size());
    for (int number = (first + kPageRows - 1) / kPageRows; number * kPageRows < end; ++number) {
        const int pageStart = number * kPageRows;
        const int pageEnd = std::min(pageStart + kPageRows, m_total);
        // A page the rows do not fill is not kept, unless it is the list's short last page: 600
        // rows from position 0 of a 1000-row list keep pages 0 and 1.
        if (pageEnd > end)
            break;
        m_pages.insert(number, rows.mid(pageStart - first, pageEnd - pageStart));
        m_pageUse.append(number);
    }
    if (!m_pageUse.isEmpty())
        forgetFarPages(m_pageUse.last());
}

} // namespace cbc
