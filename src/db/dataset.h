#pragma once

#include "db/dialect.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

namespace cbc {

class RowChangeLog;
class ServerReader;
class ListPositions;
class RowReader;

// A query with its statement, a snapshot of its rows and a current row, writing back to one table.
//
// The rules every screen relies on:
// - open fetches the rows once; rows this dataset inserts or deletes show at once, changes made
//   elsewhere only after it is opened again;
// - edit does nothing while editing or inserting, and on a dataset without rows starts a new row;
// - insert, and every move of the current row, first finishes a pending change: posted if a field
//   was changed, discarded if not;
// - post writes the pending row; an inserted row stays current and its key is readable at once;
// - close discards a pending change;
// - a row being inserted is listed after the stored rows and is the current row;
// - open runs only a statement that returns rows; execute runs the others;
// - open reads the first rows only; further rows are read as a list scrolls or a walk reaches
//   them. A list with an order (setListOrder) writes beside its unread rows: what it wrote is left
//   out of rows read later, so nothing written turns up twice, and its new rows stay after the stored
//   ones. A list without one reads all its rows before it writes.
// Every failure throws cbc::Error with the database's own text (cbc::DatabaseBusy for another
// connection's lock, see throwSqlError).
class Dataset : public QObject
{
    Q_OBJECT

public:
    enum class State { Closed, Browse, Edit, Insert };

    Dataset(QString connectionName, QString table, QString keyField, QString statement, QObject *parent = nullptr);
    ~Dataset() override;

    QString table() const { return m_table; }
    // The engine the rows live in: the embedded file, or a server whose lists read through a cursor.
    Dialect dialect() const;
    QString keyField() const { return m_keyField; }

    // Statement: lines joined by line breaks. Changing it closes the dataset and drops the list order;
    // parameter values stay.
    void setStatement(const QString &line);
    void addLine(const QString &line);
    QString statement() const { return m_lines.join(u'\n'); }
    void setParameter(const QString &name, const QVariant &value);

    // Fields that hold a whole day. They take a QDate or a typed text (see parseDay); a text that is
    // no date stays pending as typed and is refused when the row is posted.
    void setDayFields(QStringList fields) { m_dayFields = std::move(fields); }
    bool isDayField(const QString &field) const;

    // A long list ordered by field, then by key (an integer): its statement is read in that order, and
    // once located it knows its length and reads any stretch of it by position, keeping only a few
    // pages of rows. Every listed row must hold a value in field, and the statement must list columns
    // of the table.
    void setListOrder(const QString &field) // takes effect at the next open
    {
        m_orderField = field;
    }
    // Counts the rows not read yet (one pass over the order's index) and from then on reads by
    // position; rows read so far keep their places. Does nothing once every row is read.
    void locate();
    bool canLocate() const { return !m_orderField.isEmpty() && m_reader != nullptr; }
    bool isLocated() const { return m_positions != nullptr; }

    // How many rows the statement returns: a handful (a record's result sets, a result set's items) are
    // read whole at once; others a screen at a time.
    enum class Rows { Many, Few };
    void open(Rows expected = Rows::Many);
    void close();
    // Runs a statement that returns no rows; the dataset stays closed.
    void execute();
    bool isOpen() const { return m_state != State::Closed; }
    State state() const { return m_state; }
    bool isEditing() const { return m_state == State::Edit || m_state == State::Insert; }

    // Rows read so far; canFetchMore tells whether the statement has more.
    bool canFetchMore() const { return m_reader != nullptr; }
    void fetchMore(int count = kFetchRows);
    void fetchAll();
    // A list's first screen, with room to spare: a case record has some 75 columns, and reading rows
    // nobody looks at yet is what a search costs once the index has found them.
    static constexpr int kFirstRows = 64;
    static constexpr int kFetchRows = 256;

    // Stored rows of the snapshot: those of the statement, then those this dataset inserted.
    int rowCount() const { return storedCount() + int(m_inserted.size()); }
    bool isEmpty() const { return rowCount() == 0; }
    // Lines a list shows: the stored rows, and after them the row being inserted.
    int listedRowCount() const { return rowCount() + (m_state == State::Insert ? 1 : 0); }
    // The current line of a list; while inserting, the new row after the stored ones.
    int currentRow() const { return m_state == State::Insert ? rowCount() : m_current; }
    void first();
    void next();
    bool atEnd() const { return m_atEnd; }
    void moveTo(int row);

    QStringList fieldNames() const;
    // Field of the current row (the pending values while editing); empty text when the field holds nothing.
    QVariant value(const QString &field) const;
    QString text(const QString &field) const;
    QDate date(const QString &field) const;
    // Field of any listed row, as the grids show it.
    QVariant valueAt(int row, const QString &field) const;

    // Starts an edit of the current row when none is pending.
    void setValue(const QString &field, const QVariant &value);
    void edit();
    void insert();
    void post();
    // The bound views hand their typed text to the pending row now rather than at post.
    void takeViewTexts() { emit aboutToPost(); }
    void cancel();
    // Reads the current row again as stored, after a command changed it beside the dataset. Nothing
    // happens while a change is pending or when no row is current.
    void refreshCurrentRow();

    // Runs on every post, after the bound views handed over their text and before the row is written:
    // it may set further fields, or throw cbc::Error to refuse, and the row then stays pending.
    void setBeforePost(std::function<void()> check) { m_beforePost = std::move(check); } // BeforePost
    void remove();

    // Runs before every row is written or deleted, ahead of BeforePost: it may throw to refuse, and
    // the row then stays pending. The data store asks the signed-in user's rights here, so a change
    // is refused whichever window or command makes it.
    enum class Write { Insert, Update, Delete };
    void setWriteCheck(std::function<void(Write)> check) { m_writeCheck = std::move(check); }
    // The fields of the pending row set since the edit or insert began.
    const QSet<QString> &changedFields() const { return m_changed; }

    // With a history, every post and delete also writes what changed, in the same transaction.
    void setHistory(const RowChangeLog *history) { m_history = history; }

signals:
    void rowsReset();          // opened, closed, or a row was inserted or removed
    void rowsAboutToBeFetched(int first, int last); // further rows of the statement are being read
    void rowsFetched();
    void currentRowChanged();  // another row is current, or the current row's values changed
    void rowUpdated(int row);
    void stateChanged(cbc::Dataset::State state);
    void aboutToPost();        // bound views hand their text to the row now

private:
    std::unique_ptr<RowReader> openRows(Rows expected);
    QString listedStatement() const;
    int storedCount() const;
    QByteArray rowAt(int row) const;
    void replaceRow(int row, const QByteArray &packed);
    void removeRow(int row);
    qint64 keyOf(const QByteArray &packed) const;
    void markWritten(const QVariant &key);
    void readAllUnlessOrdered();
    void insertStoredRows(int count, const std::function<void()> &change);
    std::vector<std::pair<QVariant, int>> countRowsAfter(const QByteArray &lastRead) const;
    std::vector<qint64> keysOfValue(const QVariant &value, const QVariant &afterKey) const;
    QHash<qint64, QByteArray> rowsByKey(const std::vector<qint64> &keys) const;
    QList<QByteArray> readRows(int count);
    QSqlRecord emptyRecord() const;
    void requireOpen(const char *operation) const;
    void finishPending();
    void setState(State state);
    QVariant keyValue() const;
    void refuseInvalidDays() const;
    void postInsert();
    void postEdit();
    QSqlRecord reload(const QVariant &key) const;
    QSqlRecord storedRow(const QVariant &key) const;
    QSqlRecord asListed(const QSqlRecord &full) const;

    QString m_connection;
    std::unique_ptr<ServerReader> m_serverReader; // PostgreSQL: reads the rows (made at the first open)
    QString m_table;
    QString m_keyField;
    QStringList m_lines;
    QHash<QString, QVariant> m_parameters;
    QList<QByteArray> m_rows; // packed, see packedrow.h; the rows read before the list is located
    QList<QByteArray> m_inserted; // rows this dataset inserted since it was opened, listed last
    QString m_orderField;
    std::unique_ptr<ListPositions> m_positions; // once located
    QSet<qint64> m_written; // keys this dataset inserted or changed since it was opened
    std::unique_ptr<RowReader> m_reader; // while the statement has rows not yet read
    QSqlRecord m_columns; // field names of the last opened statement
    int m_current = -1;
    bool m_atEnd = true;
    State m_state = State::Closed;
    QSqlRecord m_pending;
    QSet<QString> m_changed;
    QStringList m_dayFields;
    const RowChangeLog *m_history = nullptr;
    std::function<void()> m_beforePost;
    std::function<void(Write)> m_writeCheck;
};

} // namespace cbc
