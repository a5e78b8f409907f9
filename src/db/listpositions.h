#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QVariant>
#include <functional>
#include <vector>

namespace cbc {

// The stored rows of a long list by position, once the list knows its length.
//
// The list is ordered by a value many rows share (a day) and then by key. Locating it counts its rows
// per value; the keys of one value are read when a row of it is first wanted, and from then on that
// stretch of the list stays as read. Rows are read a page at a time by key and only a few pages are
// kept, so a walk through the whole list holds its keys (8 bytes a row) and a handful of pages.
//
// Positions hold what the list had when it was located: a value whose keys turn out fewer when they are
// read (rows removed elsewhere meanwhile) keeps its count with empty rows, and rows added elsewhere
// show once the list is opened again. Rows this list wrote are left out of keys read later, as they
// are already listed where the writing left them.
class ListPositions
{
public:
    // One value's stretch of the list.
    struct Group
    {
        QVariant value;
        QVariant afterKey; // set: only keys above it (the rest of a value partly read before locating)
        int count = 0;
        bool keysRead = false;
        std::vector<qint64> keys;
    };
    // How the rows are read: a group's keys in order, and packed rows by key (never asked for none;
    // a key without a row is missing from the answer).
    struct Reading
    {
        std::function<std::vector<qint64>(const Group &group)> keysOf;
        std::function<QHash<qint64, QByteArray>(const std::vector<qint64> &keys)> rowsOf;
    };
    static constexpr qint64 kGone = -1; // a position whose row was removed elsewhere
    static constexpr int kPageRows = 256;
    static constexpr int kKeptPages = 24;

    ListPositions(std::vector<Group> groups, Reading reading);

    int count() const { return m_total; }
    // Reads what is needed; throws cbc::Error when the database refuses.
    qint64 keyAt(int position);
    QByteArray rowAt(int position);
    // The list's keys read from here on leave out keys written by the list itself.
    void leaveOut(qint64 key) { m_written.insert(key); }
    void replaceRow(int position, const QByteArray &row);
    void removeAt(int position);
    // Rows already read, kept as the first pages.
    void keepRows(int first, const QList<QByteArray> &rows);

private:
    int groupOf(int position) const;
    void readKeys(Group &group);
    QList<QByteArray> &page(int number);
    void forgetFarPages(int keep);
    void recount();

    std::vector<Group> m_groups;
    std::vector<int> m_starts; // position of each group's first row
    int m_total = 0;
    Reading m_reading;
    QSet<qint64> m_written;
    QHash<int, QList<QByteArray>> m_pages;
    QList<int> m_pageUse; // page numbers, the most recently used last
};

} // namespace cbc
