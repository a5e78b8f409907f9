/*
 * Writes and reads the change history. Each record call turns a row insert, update or deletion, or
 * a sign-in event, into history entries of one field each. write stamps the entries with one local
 * time and the current user and inserts each one through the named connection. Values pass through
 * historyText, so passwords are masked, byte arrays are shown by size and dates are cut to ISO
 * days. On the reading side, WHERE clauses are built over the history table and mapped back to
 * HistoryEntry by read. keysOf and ofCaseRecord reach result sets and items, deleted ones
 * included, by finding the parent key in the history's old or new text.
 */
#include "records/changehistory.h"

#include "common/error.h"
#include "db/schema.h"
#include "db/tables.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>

using namespace Qt::StringLiterals;

namespace cbc {

namespace {

namespace History = tables::History;

QString quoted(const QString &name)
{
    return Schema::quote(name);
}

// The columns a history row is written and read with, in the order of HistoryEntry.
QString entryColumns()
{
    // The same list serves the INSERT in write and the SELECT in read, so read's value(0) to
    // value(7) depend on this order.
    return QStringList{quoted(History::changedAt), quoted(History::user),  quoted(History::changedTable),
                       quoted(History::rowKey),    quoted(History::field), quoted(History::kind),
                       quoted(History::oldText),   quoted(History::newText)}
        .join(u", "_s);
}

QString kindText(ChangeKind kind)
{
    switch (kind) {
    case ChangeKind::Insert:
        return u"insert"_s;
    case ChangeKind::Delete:
        return u"delete"_s;
    case ChangeKind::SignIn:
        return u"signin"_s;
    case ChangeKind::SignOut:
        return u"signout"_s;
    case ChangeKind::Refused:
        return u"refused"_s;
    case ChangeKind::Update:
        break;
    }
    // Update falls through to here. kindOf likewise maps any unknown text back to Update.
    return u"update"_s;
}

ChangeKind kindOf(const QString &text)
{
    if (text == u"insert"_s)
        return ChangeKind::Insert;
    if (text == u"delete"_s)
        return ChangeKind::Delete;
    if (text == u"signin"_s)
        return ChangeKind::SignIn;
    if (text == u"signout"_s)
        return ChangeKind::SignOut;
    if (text == u"refused"_s)
        return ChangeKind::Refused;
    return ChangeKind::Update;
}

bool isKey(const QString &field, const QString &keyField)
{
    // Field names match regardless of case, so ID and id both count as the key.
    return field.compare(keyField, Qt::CaseInsensitive) == 0;
}

QString keyText(const QSqlRecord &row, const QString &keyField)
{
    for (int i = 0; i < row.count(); ++i)
        if (isKey(row.fieldName(i), keyField))
            return row.value(i).toString();
    // A record without its key field cannot be traced, so recording stops with an error instead of
    // writing entries with no row key.
    throw Error(u"记录修改历史时找不到主键字段 %1"_s.arg(keyField));
}

// ":k0, :k1, ..." with the bindings for the keys.
QString placeholders(const QString &prefix, const QStringList &keys, SqlBindings &bindings)
{
    QStringList names;
    for (const QString &key : keys) {
        // Numbers come from the count so far. For example, prefix p with keys {7, 9} gives ":p0,
        // :p1" and binds :p0 to 7 and :p1 to 9. Distinct prefixes keep several lists in one
        // statement from colliding.
        names << u":%1%2"_s.arg(prefix).arg(names.size());
        bindings.emplace_back(names.last(), key);
    }
    return names.join(u", "_s);
}

} // namespace

ChangeHistory::ChangeHistory(QString connectionName)
    : m_connection(std::move(connectionName))
    , m_user(systemAccountUser())
{
}

QString ChangeHistory::systemAccountUser()
{
    // USER is tried first, then USERNAME, and finally a question mark.
    QString account = qEnvironmentVariable("USER");
    if (account.isEmpty())
        account = qEnvironmentVariable("USERNAME");
    if (account.isEmpty())
        account = u"?"_s;
    return u"%1（系统账户）"_s.arg(account);
}

QString ChangeHistory::historyText(const QString &table, const QString &field, const QVariant &value)
{
    if (value.isNull())
        return {};
    // A password never reaches the history. A non-empty one shows as a fixed marker, and an empty
    // one as empty text.
    if (table == tables::User::table && field == tables::User::password)
        return value.toString().isEmpty() ? QString() : u"（不显示）"_s;
    // Byte arrays appear by size. For example, a 2048-byte picture becomes the size text carrying
    // 2048.
    if (value.typeId() == QMetaType::QByteArray)
        return value.toByteArray().isEmpty() ? QString() : u"（%1 字节的数据）"_s.arg(value.toByteArray().size());
    // Date-times lose their time part, because toDate keeps only the day.
    if (value.typeId() == QMetaType::QDate || value.typeId() == QMetaType::QDateTime)
        return value.toDate().toString(Qt::ISODate);
    return value.toString();
}

void ChangeHistory::recordInsert(const QString &table, const QString &keyField, const QSqlRecord &row) const
{
    recordWholeRow(table, keyField, row, ChangeKind::Insert);
}

void ChangeHistory::recordUpdate(const QString &table, const QString &keyField, const QSqlRecord &before,
                                 const QSqlRecord &after) const
{
    QList<HistoryEntry> entries;
    const QString key = keyText(before, keyField);
    // Fields of after are looked up by name in before, so a field present only in before is never
    // compared.
    for (int i = 0; i < after.count(); ++i) {
        const QString field = after.fieldName(i);
        const QVariant oldValue = before.value(field);
        const QVariant newValue = after.value(i);
        // A picture or a password is compared by its stored value, not by the text the history shows.
        const bool changed = oldValue.typeId() == QMetaType::QByteArray || newValue.typeId() == QMetaType::QByteArray
                                 ? oldValue.toByteArray() != newValue.toByteArray()
                                 : oldValue.toString() != newValue.toString();
        // Fields whose values compare equal are skipped, so rewriting a field with the same text
        // leaves no entry.
        if (!changed)
            continue;
        entries.append({{}, {}, table, key, field, ChangeKind::Update, historyText(table, field, oldValue),
                        historyText(table, field, newValue)});
    }
    // If nothing changed, entries is empty and write inserts nothing.
    write(entries);
}

void ChangeHistory::recordDeletion(const QString &table, const QString &keyField, const QSqlRecord &row) const
{
    recordWholeRow(table, keyField, row, ChangeKind::Delete);
}

void ChangeHistory::recordWholeRow(const QString &table, const QString &keyField, const QSqlRecord &row,
                                   ChangeKind change) const
{
    QList<HistoryEntry> entries;
    const QString key = keyText(row, keyField);
    for (int i = 0; i < row.count(); ++i) {
        const QString text = historyText(table, row.fieldName(i), row.value(i));
        // Empty fields are skipped, but the key field is always kept, so every whole-row record
        // names its row at least once.
        if (text.isEmpty() && !isKey(row.fieldName(i), keyField))
            continue;
        const bool added = change == ChangeKind::Insert;
        // An insert puts the text in newText and a deletion puts it in oldText, so the content
        // sits on the side where the row gained or lost it.
        entries.append({{}, {}, table, key, row.fieldName(i), change, added ? QString() : text, added ? text : QString()});
    }
    write(entries);
}

void ChangeHistory::recordEvent(ChangeKind kind, const QString &table, const QString &rowKey, const QString &text) const
{
    // Empty, not null: the key and field columns take no nulls.
    const auto notNull = [](const QString &value) { return value.isNull() ? u""_s : value; };
    // The field is empty and oldText is null; only newText carries the event's text.
    write({{{}, {}, notNull(table), notNull(rowKey), u""_s, kind, QString(), text}});
}

void ChangeHistory::recordDeletionOfRowsWhere(const QString &table, const QString &keyField, const QString &field,
                                              const QString &value) const
{
    // The rows are read while they still exist, ordered by key, so their deletion entries come out
    // in key order.
    QSqlQuery rows = execSql(QSqlDatabase::database(m_connection, false),
                             u"SELECT * FROM %1 WHERE %2 = :value ORDER BY %3"_s.arg(
                                 Schema::quote(table), Schema::quote(field), Schema::quote(keyField)),
                             {{u":value"_s, value}});
    QList<QSqlRecord> found;
    while (nextRow(rows))
        found.append(rows.record());
    // The SELECT is finished and its records copied out before recordDeletion runs further
    // statements on the same connection.
    rows.finish();
    for (const QSqlRecord &row : std::as_const(found))
        recordDeletion(table, keyField, row);
}

void ChangeHistory::write(const QList<HistoryEntry> &entries) const
{
    // One timestamp serves the whole batch, so every field of one change shares the same time.
    const QString now = QDateTime::currentDateTime().toString(u"yyyy-MM-dd HH:mm:ss"_s);
    const QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    for (const HistoryEntry &entry : entries) {
        execSql(db,
                u"INSERT INTO %1 (%2) VALUES (:at, :user, :table, :key, :field, :change, :old, :new)"_s.arg(
                    quoted(History::table), entryColumns()),
                {{u":at"_s, now},
                 {u":user"_s, m_user},
                 {u":table"_s, entry.table},
                 {u":key"_s, entry.rowKey},
                 {u":field"_s, entry.field},
                 {u":change"_s, kindText(entry.change)},
                 {u":old"_s, entry.oldText},
                 {u":new"_s, entry.newText}});
    }
}

QList<HistoryEntry> ChangeHistory::read(const QString &where, const SqlBindings &bindings) const
{
    // where is appended as raw text, so every value it refers to must arrive through bindings.
    // Rows come back in the order of the history table's key column.
    QSqlQuery query = execSql(QSqlDatabase::database(m_connection, false),
                              u"SELECT %1 FROM %2 WHERE "_s.arg(entryColumns(), quoted(History::table)) + where
                                  + u" ORDER BY %1"_s.arg(quoted(History::key)),
                              bindings);
    QList<HistoryEntry> entries;
    while (nextRow(query)) {
        entries.append({query.value(0).toString(), query.value(1).toString(), query.value(2).toString(),
                        query.value(3).toString(), query.value(4).toString(), kindOf(query.value(5).toString()),
                        query.value(6).toString(), query.value(7).toString()});
    }
    return entries;
}

QList<HistoryEntry> ChangeHistory::ofRow(const QString &table, const QString &key) const
{
    return read(u"%1 = :table AND %2 = :key"_s.arg(quoted(History::changedTable), quoted(History::rowKey)),
                {{u":table"_s, table}, {u":key"_s, key}});
}

QStringList ChangeHistory::keysOf(const QString &table, const QString &keyField, const QString &parentField,
                                  const QStringList &parentKeys) const
{
    // An empty parent list returns at once, so no statement is built with an empty IN ().
    if (parentKeys.isEmpty())
        return {};
    // Rows still stored, and rows whose history names the parent: deleted ones among them.
    SqlBindings stored;
    const QString storedIn = placeholders(u"p"_s, parentKeys, stored);
    QSqlQuery query = execSql(QSqlDatabase::database(m_connection, false),
                              u"SELECT %1 FROM %2 WHERE %3 IN (%4)"_s.arg(Schema::quote(keyField), Schema::quote(table),
                                                                         Schema::quote(parentField), storedIn),
                              stored);
    QStringList keys;
    while (nextRow(query))
        keys << query.value(0).toString();
    // This second query finds rows whose parent field once held or later took one of the parents.
    // An example is an item deleted since, whose deletion entry keeps the parent key in oldText.
    SqlBindings recorded{{u":table"_s, table}, {u":field"_s, parentField}};
    // Separate prefixes o and n bind the same keys twice without name clashes.
    const QString oldIn = placeholders(u"o"_s, parentKeys, recorded);
    const QString newIn = placeholders(u"n"_s, parentKeys, recorded);
    query = execSql(QSqlDatabase::database(m_connection, false),
                    u"SELECT DISTINCT %1 FROM %2 WHERE %3 = :table AND %4 = :field AND (%5 IN (%6) OR %7 IN (%8))"_s.arg(
                        quoted(History::rowKey), quoted(History::table), quoted(History::changedTable),
                        quoted(History::field), quoted(History::oldText), oldIn, quoted(History::newText), newIn),
                    recorded);
    while (nextRow(query))
        keys << query.value(0).toString();
    // A row still stored and also present in the history comes from both queries; removeDuplicates
    // keeps the first occurrence.
    keys.removeDuplicates();
    return keys;
}

QList<HistoryEntry> ChangeHistory::ofCaseRecord(const QString &recordNo) const
{
    namespace ResultSet = tables::ResultSet;
    namespace ResultItem = tables::ResultItem;
    // The lookup takes two hops: first the result sets naming the record, then the items naming
    // any of those sets. An empty set list makes the second hop return nothing.
    const QStringList resultSets = keysOf(ResultSet::table, ResultSet::key, ResultSet::caseRecord, {recordNo});
    const QStringList items = keysOf(ResultItem::table, ResultItem::key, ResultItem::resultSet, resultSets);
    SqlBindings bindings{{u":recordTable"_s, tables::CaseRecord::table}, {u":no"_s, recordNo}};
    // %3 and %4 stay open for the table placeholder and the key condition. For example, the record
    // part becomes (table column = :recordTable AND key column = :no).
    const QString rowsOf = u"(%1 = %3 AND %2 %4)"_s.arg(quoted(History::changedTable), quoted(History::rowKey));
    QString where = rowsOf.arg(u":recordTable"_s, u"= :no"_s);
    // Each extra part is added only when it has keys, which keeps every IN list non-empty.
    if (!resultSets.isEmpty()) {
        bindings.emplace_back(u":setTable"_s, ResultSet::table);
        where += u" OR "_s + rowsOf.arg(u":setTable"_s, u"IN (%1)"_s.arg(placeholders(u"s"_s, resultSets, bindings)));
    }
    if (!items.isEmpty()) {
        bindings.emplace_back(u":itemTable"_s, ResultItem::table);
        where += u" OR "_s + rowsOf.arg(u":itemTable"_s, u"IN (%1)"_s.arg(placeholders(u"i"_s, items, bindings)));
    }
    return read(where, bindings);
}

QHash<QString, QHash<QString, QString>> ChangeHistory::originalValuesOfItems(const QStringList &itemKeys) const
{
    QHash<QString, QHash<QString, QString>> originals;
    if (itemKeys.isEmpty())
        return originals;
    SqlBindings bindings{{u":itemTable"_s, tables::ResultItem::table}, {u":update"_s, kindText(ChangeKind::Update)}};
    const QString in = placeholders(u"i"_s, itemKeys, bindings);
    for (const HistoryEntry &entry :
         read(u"%1 = :itemTable AND %2 = :update AND %3 IN (%4)"_s.arg(quoted(History::changedTable), quoted(History::kind),
                                                                     quoted(History::rowKey), in),
              bindings)) {
        QHash<QString, QString> &fields = originals[entry.rowKey];
        // Entries arrive in the history key's order, so the first one seen per field is the
        // earliest update. Its oldText is the value before any correction, and later updates of
        // that field are ignored.
        if (!fields.contains(entry.field))
            fields.insert(entry.field, entry.oldText); // oldest first: the analyzer's value
    }
    return originals;
}

} // namespace cbc
