#pragma once

#include "db/rowchanges.h"
#include "db/sqlexec.h"

#include <QHash>
#include <QList>
#include <QSqlRecord>
#include <QString>
#include <QStringList>

namespace cbc {

// Changes of stored rows, and the events of the sign-in (SignIn, SignOut, Refused: an action the
// user's role does not allow, or a wrong password).
enum class ChangeKind { Insert, Update, Delete, SignIn, SignOut, Refused };

// One changed field of one row, as kept in table cbcdesk_history.
struct HistoryEntry
{
    QString time; // the workstation's local time, "yyyy-MM-dd HH:mm:ss"
    QString user;
    QString table;
    QString rowKey;
    QString field;
    ChangeKind change = ChangeKind::Update;
    QString oldText;
    QString newText;
};

// The trace of every change the operator makes to stored rows, kept beside the tables it describes:
// what a row held before, who changed it and when. Each record* call belongs inside the transaction
// of the change it describes, so a change and its history land together or not at all. The import's
// own inserts are not recorded: the first correction's old value is what the analyzer sent.
class ChangeHistory : public RowChangeLog
{
public:
    explicit ChangeHistory(QString connectionName);

    // Who is named in the rows written from now on: the logged-in user, or before any login the
    // operating-system account (see systemAccountUser).
    void setUser(const QString &user) { m_user = user; }
    const QString &user() const { return m_user; }
    static QString systemAccountUser();

    // Every field that holds something, and always the key.
    void recordInsert(const QString &table, const QString &keyField, const QSqlRecord &row) const override;
    // The fields whose text differs between the two records.
    void recordUpdate(const QString &table, const QString &keyField, const QSqlRecord &before,
                      const QSqlRecord &after) const override;
    void recordDeletion(const QString &table, const QString &keyField, const QSqlRecord &row) const override;
    // An event without changed fields: a sign-in or sign-out of the user row key, or a refusal of what
    // text says, on the row key of table (either may be empty).
    void recordEvent(ChangeKind kind, const QString &table, const QString &rowKey, const QString &text) const;
    // Records the deletion of every row of table whose field holds value, before the caller deletes them.
    void recordDeletionOfRowsWhere(const QString &table, const QString &keyField, const QString &field,
                                   const QString &value) const;

    // The history of one row, oldest first.
    QList<HistoryEntry> ofRow(const QString &table, const QString &key) const;
    // A case record's history and that of its result sets and their items, deleted ones included,
    // oldest first.
    QList<HistoryEntry> ofCaseRecord(const QString &recordNo) const;
    // Of the given result items, those corrected since the import: item key -> field -> the value
    // before the first correction, which is the analyzer's.
    QHash<QString, QHash<QString, QString>> originalValuesOfItems(const QStringList &itemKeys) const;

    // How a stored value is written into the history: a password only as changed, pictures by size.
    static QString historyText(const QString &table, const QString &field, const QVariant &value);

private:
    void recordWholeRow(const QString &table, const QString &keyField, const QSqlRecord &row, ChangeKind change) const;
    void write(const QList<HistoryEntry> &entries) const;
    QList<HistoryEntry> read(const QString &where, const SqlBindings &bindings) const;
    QStringList keysOf(const QString &table, const QString &keyField, const QString &parentField,
                       const QStringList &parentKeys) const;

    QString m_connection;
    QString m_user;
};

} // namespace cbc
