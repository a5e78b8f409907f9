#include "records/changehistory.h"

#include "common/error.h"
#include "db/schema.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>

using namespace Qt::StringLiterals;

namespace cbc {

namespace {

QString kindText(ChangeKind kind)
{
    switch (kind) {
    case ChangeKind::Insert:
        return u"insert"_s;
    case ChangeKind::Delete:
        return u"delete"_s;
    case ChangeKind::Update:
        break;
    }
    return u"update"_s;
}

ChangeKind kindOf(const QString &text)
{
    if (text == u"insert"_s)
        return ChangeKind::Insert;
    if (text == u"delete"_s)
        return ChangeKind::Delete;
    return ChangeKind::Update;
}

bool isKey(const QString &field, const QString &keyField)
{
    return field.compare(keyField, Qt::CaseInsensitive) == 0;
}

QString keyText(const QSqlRecord &row, const QString &keyField)
{
    for (int i = 0; i < row.count(); ++i)
        if (isKey(row.fieldName(i), keyField))
            return row.value(i).toString();
    throw Error(u"记录修改历史时找不到主键字段 %1"_s.arg(keyField));
}

// ":k0, :k1, ..." with the bindings for the keys.
QString placeholders(const QString &prefix, const QStringList &keys, SqlBindings &bindings)
{
    QStringList names;
    for (const QString &key : keys) {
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
    if (table == u"mima"_s && field == u"密码"_s)
        return value.toString().isEmpty() ? QString() : u"（不显示）"_s;
    if (value.typeId() == QMetaType::QByteArray)
        return value.toByteArray().isEmpty() ? QString() : u"（%1 字节的数据）"_s.arg(value.toByteArray().size());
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
    for (int i = 0; i < after.count(); ++i) {
        const QString field = after.fieldName(i);
        const QVariant oldValue = before.value(field);
        const QVariant newValue = after.value(i);
        // A picture or a password is compared by its stored value, not by the text the history shows.
        const bool changed = oldValue.typeId() == QMetaType::QByteArray || newValue.typeId() == QMetaType::QByteArray
                                 ? oldValue.toByteArray() != newValue.toByteArray()
                                 : oldValue.toString() != newValue.toString();
        if (!changed)
            continue;
        entries.append({{}, {}, table, key, field, ChangeKind::Update, historyText(table, field, oldValue),
                        historyText(table, field, newValue)});
    }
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
        if (text.isEmpty() && !isKey(row.fieldName(i), keyField))
            continue;
        const bool added = change == ChangeKind::Insert;
        entries.append({{}, {}, table, key, row.fieldName(i), change, added ? QString() : text, added ? text : QString()});
    }
    write(entries);
}

void ChangeHistory::recordDeletionOfRowsWhere(const QString &table, const QString &keyField, const QString &field,
                                              const QString &value) const
{
    QSqlQuery rows = execSql(QSqlDatabase::database(m_connection, false),
                             u"SELECT * FROM %1 WHERE %2 = :value ORDER BY %3"_s.arg(
                                 Schema::quote(table), Schema::quote(field), Schema::quote(keyField)),
                             {{u":value"_s, value}});
    QList<QSqlRecord> found;
    while (nextRow(rows))
        found.append(rows.record());
    rows.finish();
    for (const QSqlRecord &row : std::as_const(found))
        recordDeletion(table, keyField, row);
}

void ChangeHistory::write(const QList<HistoryEntry> &entries) const
{
    const QString now = QDateTime::currentDateTime().toString(u"yyyy-MM-dd HH:mm:ss"_s);
    const QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    for (const HistoryEntry &entry : entries) {
        execSql(db,
                u"INSERT INTO cbcdesk_history (changed_at, user_name, table_name, row_key, field, change_kind, "
                "old_text, new_text) VALUES (:at, :user, :table, :key, :field, :change, :old, :new)"_s,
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
    QSqlQuery query = execSql(QSqlDatabase::database(m_connection, false),
                              u"SELECT changed_at, user_name, table_name, row_key, field, change_kind, old_text, new_text "
                              "FROM cbcdesk_history WHERE "_s
                                  + where + u" ORDER BY id"_s,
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
    return read(u"table_name = :table AND row_key = :key"_s, {{u":table"_s, table}, {u":key"_s, key}});
}

QStringList ChangeHistory::keysOf(const QString &table, const QString &keyField, const QString &parentField,
                                  const QStringList &parentKeys) const
{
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
    SqlBindings recorded{{u":table"_s, table}, {u":field"_s, parentField}};
    const QString oldIn = placeholders(u"o"_s, parentKeys, recorded);
    const QString newIn = placeholders(u"n"_s, parentKeys, recorded);
    query = execSql(QSqlDatabase::database(m_connection, false),
                    u"SELECT DISTINCT row_key FROM cbcdesk_history WHERE table_name = :table AND field = :field "
                    "AND (old_text IN (%1) OR new_text IN (%2))"_s.arg(oldIn, newIn),
                    recorded);
    while (nextRow(query))
        keys << query.value(0).toString();
    keys.removeDuplicates();
    return keys;
}

QList<HistoryEntry> ChangeHistory::ofCaseRecord(const QString &recordNo) const
{
    const QStringList resultSets = keysOf(u"shuju"_s, u"id"_s, u"hao"_s, {recordNo});
    const QStringList items = keysOf(u"bl_suju"_s, u"ID"_s, u"hao"_s, resultSets);
    SqlBindings bindings{{u":no"_s, recordNo}};
    QString where = u"(table_name = 'x' AND row_key = :no)"_s;
    if (!resultSets.isEmpty())
        where += u" OR (table_name = 'shuju' AND row_key IN (%1))"_s.arg(placeholders(u"s"_s, resultSets, bindings));
    if (!items.isEmpty())
        where += u" OR (table_name = 'bl_suju' AND row_key IN (%1))"_s.arg(placeholders(u"i"_s, items, bindings));
    return read(where, bindings);
}

QHash<QString, QHash<QString, QString>> ChangeHistory::originalValuesOfItems(const QStringList &itemKeys) const
{
    QHash<QString, QHash<QString, QString>> originals;
    if (itemKeys.isEmpty())
        return originals;
    SqlBindings bindings;
    const QString in = placeholders(u"i"_s, itemKeys, bindings);
    for (const HistoryEntry &entry :
         read(u"table_name = 'bl_suju' AND change_kind = 'update' AND row_key IN (%1)"_s.arg(in), bindings)) {
        QHash<QString, QString> &fields = originals[entry.rowKey];
        if (!fields.contains(entry.field))
            fields.insert(entry.field, entry.oldText); // oldest first: the analyzer's value
    }
    return originals;
}

} // namespace cbc
