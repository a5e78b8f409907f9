/*
 * Dataset keeps an editable, scrollable snapshot of one statement's rows over a named connection.
 * Rows are packed into byte arrays and read in batches through a RowReader. Rows this dataset
 * inserts follow the stored rows in m_inserted, and the keys it writes go into m_written so later
 * reads skip them. Edits collect in m_pending and m_changed until post writes an INSERT or UPDATE
 * inside a transaction, reads the row back and records history. When an order field is set, locate
 * replaces streaming reads with ListPositions, which fetches rows by order value and key on
 * demand.
 */
#include "db/dataset.h"

#include "common/error.h"
#include "db/rowchanges.h"
#include "db/connection.h"
#include "db/dialect.h"
#include "common/dayformat.h"
#include "db/listpositions.h"
#include "db/packedrow.h"
#include "db/serverreader.h"
#include "db/schema.h"
#include "db/sqlexec.h"

#include <QLocale>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace cbc {

namespace {

// Null and empty text count as equal, so clearing a field that was null is no change. Otherwise
// values match when they are equal as variants or as text, as the integer 5 and the text "5" are.
bool sameValue(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return a.toString().isEmpty() && b.toString().isEmpty();
    return a == b || a.toString() == b.toString();
}

} // namespace

Dataset::Dataset(QString connectionName, QString table, QString keyField, QString statement, QObject *parent)
    : QObject(parent)
    , m_connection(std::move(connectionName))
    , m_table(std::move(table))
    , m_keyField(std::move(keyField))
    , m_lines{std::move(statement)}
{
}

Dataset::~Dataset()
{
    m_reader.reset(); // before the server reader whose cursor it may read
}

// Ordering by the order field and then the key gives rows with equal order values a fixed
// sequence, which countRowsAfter and keysOfValue reproduce.
QString Dataset::listedStatement() const
{
    if (m_orderField.isEmpty())
        return statement();
    // The statement's last line may end in a comment.
    return u"SELECT * FROM (\n%1\n) AS listed ORDER BY %2, %3"_s.arg(statement(), Schema::quote(m_orderField),
                                                                   Schema::quote(m_keyField));
}

// A new statement also drops the order field, which belonged to the old statement; addLine keeps
// it.
void Dataset::setStatement(const QString &line)
{
    close();
    m_orderField.clear();
    m_lines = QStringList{line};
}

void Dataset::addLine(const QString &line)
{
    close();
    m_lines << line;
}

void Dataset::setParameter(const QString &name, const QVariant &value)
{
    // A leading colon is stripped, so ":id" and "id" name the same parameter.
    m_parameters.insert(name.startsWith(u':') ? name.mid(1) : name, value);
}

namespace {

bool returnsRows(const QString &statement)
{
    static const QRegularExpression query(u"^\\s*\\(*\\s*(select|with|values|pragma)\\b"_s,
                                          QRegularExpression::CaseInsensitiveOption);
    return query.match(statement).hasMatch();
}

QSqlQuery runStatementOnce(QSqlDatabase &db, const QString &statement, const QHash<QString, QVariant> &parameters)
{
    reopenIfLost(db);
    QSqlQuery query(db);
    // Forward-only, so the driver need not keep the rows it has already returned.
    query.setForwardOnly(true);
    if (!query.prepare(statement))
        throwSqlError(query.lastError());
    bindNamedParameters(query, statement, parameters);
    if (!query.exec())
        throwSqlError(query.lastError());
    return query;
}

QSqlQuery runStatement(const QString &connection, const QString &statement, const QHash<QString, QVariant> &parameters)
{
    QSqlDatabase db = QSqlDatabase::database(connection, false);
    try {
        return runStatementOnce(db, statement, parameters);
    } catch (const Error &) {
        // A server restarted while the workstation stood idle leaves a dead connection that only the
        // next statement finds, when the server may long be back. A read runs once more on a reopened
        // connection; a write never does, as whether it reached the server is not known.
        if (!returnsRows(statement) || !lostOutsideTransaction(db))
            throw;
        return runStatementOnce(db, statement, parameters);
    }
}

} // namespace

Dialect Dataset::dialect() const
{
    return Dialect::of(QSqlDatabase::database(m_connection, false));
}

std::unique_ptr<RowReader> Dataset::openRows(Rows expected)
{
    // On a server, a list expected to stay short is read in one go; any other list goes through a
    // cursor whose first batch is kFirstRows. SQLite runs the statement directly.
    if (dialect().onServer()) {
        if (!m_serverReader)
            m_serverReader = std::make_unique<ServerReader>(m_connection);
        return expected == Rows::Few ? m_serverReader->readWhole(listedStatement(), m_parameters)
                                     : m_serverReader->openCursor(listedStatement(), m_parameters, kFirstRows);
    }
    return std::make_unique<StatementRows>(runStatement(m_connection, listedStatement(), m_parameters));
}

void Dataset::open(Rows expected)
{
    if (isOpen())
        return;
    // A DELETE left as the statement must not run a second time because a list was opened.
    if (!returnsRows(statement()))
        throw Error(u"该语句不返回记录，不能打开：%1"_s.arg(statement()));
    m_reader.reset();
    m_positions.reset();
    m_inserted.clear();
    m_written.clear();
    m_reader = openRows(expected);
    m_columns = m_reader->columns();
    // Only the first batch is read. The current row starts on the first row, or at -1 with m_atEnd
    // set when there are no rows.
    m_rows = readRows(kFirstRows);
    m_current = m_rows.isEmpty() ? -1 : 0;
    m_atEnd = m_rows.isEmpty();
    setState(State::Browse);
    emit rowsReset();
    emit currentRowChanged();
}

void Dataset::close()
{
    if (!isOpen())
        return;
    // Pending edits are dropped here, not posted.
    m_pending = QSqlRecord();
    m_changed.clear();
    m_rows.clear();
    m_inserted.clear();
    m_written.clear();
    m_positions.reset();
    m_reader.reset();
    m_current = -1;
    m_atEnd = true;
    setState(State::Closed);
    emit rowsReset();
    emit currentRowChanged();
}

void Dataset::execute()
{
    close();
    // Runs a statement that returns no rows once; the dataset stays closed afterwards.
    runStatement(m_connection, statement(), m_parameters);
}

void Dataset::first()
{
    moveTo(0);
}

QList<QByteArray> Dataset::readRows(int count)
{
    if (!m_reader)
        return {};
    QList<QByteArray> rows;
    try {
        // A failed read drops the reader, so later fetches stop instead of retrying a broken
        // statement.
        rows = m_reader->read(count);
    } catch (...) {
        m_reader.reset();
        throw;
    }
    if (m_reader->atEnd())
        m_reader.reset(); // the statement has no further rows
    // Rows whose keys this dataset wrote are removed because they are already listed where the
    // write left them.
    if (!m_written.isEmpty())
        rows.removeIf([this](const QByteArray &row) { return m_written.contains(keyOf(row)); });
    return rows;
}

void Dataset::insertStoredRows(int count, const std::function<void()> &change)
{
    // Read rows go before the ones this dataset inserted.
    const int first = storedCount();
    emit rowsAboutToBeFetched(first, first + count - 1);
    change();
    if (m_current >= first)
        m_current += count;
    emit rowsFetched();
}

void Dataset::fetchMore(int count)
{
    while (m_reader) {
        const QList<QByteArray> fetched = readRows(count);
        if (fetched.isEmpty())
            continue; // all were rows this dataset wrote: read on
        insertStoredRows(int(fetched.size()), [&] { m_rows.append(fetched); });
        return;
    }
}

void Dataset::fetchAll()
{
    // Batches are sixteen times the normal size. The loop ends once readRows drops the reader at
    // the end of the statement.
    while (m_reader)
        fetchMore(kFetchRows * 16);
}

void Dataset::next()
{
    requireOpen("Next");
    finishPending();
    // A fetch happens only when the current row is the last stored one. m_atEnd is set only if no
    // row follows even after that fetch.
    if (m_current + 1 >= storedCount())
        fetchMore(kFetchRows);
    if (m_current + 1 < rowCount()) {
        ++m_current;
        emit currentRowChanged();
    } else {
        m_atEnd = true;
    }
}

void Dataset::moveTo(int row)
{
    requireOpen("Move");
    finishPending();
    // With an order field, the list switches to reading by position, so any row can be reached
    // without reading the ones before it.
    if (row >= storedCount() && canFetchMore()) {
        if (m_orderField.isEmpty()) {
            while (row >= rowCount() && canFetchMore())
                fetchMore(kFetchRows);
        } else {
            const int fromEnd = rowCount() - row; // a row this dataset inserted keeps its place from the end
            locate();
            // Take 100 listed rows, 2 of them inserted. Asking for row 99 gives fromEnd 1; once
            // locate grows the list to 500 rows, the target becomes 499.
            if (fromEnd > 0)
                row = rowCount() - fromEnd;
        }
    }
    if (isEmpty()) {
        m_atEnd = true;
        return;
    }
    // Clamping makes a row past the end land on the last one.
    m_current = std::clamp(row, 0, rowCount() - 1);
    m_atEnd = false;
    emit currentRowChanged();
}

QStringList Dataset::fieldNames() const
{
    QStringList names;
    for (int i = 0; i < m_columns.count(); ++i)
        names << m_columns.fieldName(i);
    return names;
}

QVariant Dataset::value(const QString &field) const
{
    requireOpen("FieldByName");
    // While editing, values come from the pending record. Otherwise they come from the packed
    // current row, or a null value when there is no current row.
    const QSqlRecord &record = isEditing() ? m_pending : m_columns;
    const int index = record.indexOf(field);
    if (index < 0)
        throw Error(u"字段 %1 不存在"_s.arg(field));
    if (isEditing())
        return record.value(index);
    return m_current >= 0 ? packedrow::value(rowAt(m_current), index) : QVariant();
}

QString Dataset::text(const QString &field) const
{
    const QVariant v = value(field);
    if (v.isNull())
        return {};
    // Days are returned in ISO form, whatever the regional format.
    if (v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime)
        return v.toDate().toString(Qt::ISODate);
    return v.toString();
}

QDate Dataset::date(const QString &field) const
{
    const QVariant v = value(field);
    if (v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime)
        return v.toDate();
    // Text yields a day from its first ten characters in ISO form; anything else gives an invalid
    // QDate.
    return QDate::fromString(v.toString().left(10), Qt::ISODate);
}

bool Dataset::isDayField(const QString &field) const
{
    return m_dayFields.contains(field, Qt::CaseInsensitive);
}

QVariant Dataset::valueAt(int row, const QString &field) const
{
    if (row < 0 || row >= listedRowCount())
        return {};
    // The row being edited shows its pending values, so a list displays an edit before it is
    // posted.
    if (isEditing() && row == currentRow())
        return m_pending.value(field);
    const int index = m_columns.indexOf(field);
    if (index < 0)
        return {};
    try {
        return packedrow::value(rowAt(row), index);
    } catch (const Error &) {
        return {}; // a list draws what it can; the current row's reading reports the failure
    }
}

void Dataset::setValue(const QString &field, const QVariant &value)
{
    requireOpen("SetValue");
    if (!isEditing())
        edit();
    const int index = m_pending.indexOf(field);
    if (index < 0)
        throw Error(u"字段 %1 不存在"_s.arg(field));
    // setValue refuses the key field because the database assigns it.
    if (field.compare(m_keyField, Qt::CaseInsensitive) == 0)
        throw Error(u"字段 %1 由数据库自动编号，不能修改"_s.arg(field));
    QVariant stored = value;
    // Day fields store a QDate where possible. A date-time keeps its day, empty text becomes null,
    // typed text that parses becomes a QDate, and any other text is kept so refuseInvalidDays can
    // name it at post.
    if (isDayField(field) && value.typeId() == QMetaType::QDateTime)
        stored = value.toDate();
    else if (isDayField(field) && value.typeId() != QMetaType::QDate) {
        // One stored form whatever was typed; a text that is no date waits for post to be refused.
        const QString typed = value.toString().trimmed();
        const QDate day = parseDay(typed);
        stored = typed.isEmpty() ? QVariant() : day.isValid() ? QVariant(day) : QVariant(typed);
    }
    // An unchanged value marks nothing, so m_changed lists only fields that were really altered.
    if (sameValue(m_pending.value(index), stored))
        return;
    m_pending.setValue(index, stored);
    m_changed.insert(m_pending.fieldName(index));
    emit currentRowChanged();
}

void Dataset::edit()
{
    requireOpen("Edit");
    if (isEditing())
        return;
    // Editing an empty list starts an insert instead, since there is no row to edit.
    if (isEmpty()) {
        insert();
        return;
    }
    // Before a write the list must be complete, or read by position; readAllUnlessOrdered gives
    // the reason.
    readAllUnlessOrdered();
    m_pending = packedrow::toRecord(rowAt(m_current), m_columns);
    m_changed.clear();
    setState(State::Edit);
}

void Dataset::insert()
{
    requireOpen("Insert");
    finishPending();
    readAllUnlessOrdered();
    m_pending = emptyRecord();
    m_changed.clear();
    setState(State::Insert);
    emit rowsReset();
    emit currentRowChanged();
}

void Dataset::post()
{
    requireOpen("Post");
    if (!isEditing())
        return;
    emit aboutToPost();
    refuseInvalidDays();
    // The write check is skipped for an edit that changed nothing, which postEdit turns into a
    // cancel.
    if (m_writeCheck && !(m_state == State::Edit && m_changed.isEmpty()))
        m_writeCheck(m_state == State::Insert ? Write::Insert : Write::Update);
    if (m_beforePost)
        m_beforePost();
    if (m_state == State::Insert)
        postInsert();
    else
        postEdit();
}

void Dataset::cancel()
{
    if (!isEditing())
        return;
    const bool wasInserting = m_state == State::Insert;
    m_pending = QSqlRecord();
    m_changed.clear();
    setState(State::Browse);
    // Only a cancelled insert changes the row count the views show.
    if (wasInserting)
        emit rowsReset();
    emit currentRowChanged();
}

void Dataset::refreshCurrentRow()
{
    if (!isOpen() || isEditing() || m_current < 0 || m_current >= rowCount())
        return;
    // Rereads the row from the table by its key. A row that is gone from the table leaves the
    // snapshot as it was.
    const QSqlRecord full = storedRow(keyValue());
    if (full.isEmpty())
        return;
    replaceRow(m_current, packedrow::fromRecord(asListed(full)));
    emit rowUpdated(m_current);
    emit currentRowChanged();
}

void Dataset::remove()
{
    requireOpen("Delete");
    // Deleting an insert that was never posted only discards it.
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    cancel();
    readAllUnlessOrdered();
    if (isEmpty())
        throw Error(u"没有可删除的记录"_s);
    if (m_writeCheck)
        m_writeCheck(Write::Delete);
    const QVariant key = keyValue();
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    Transaction transaction(db);
    // A row someone else deleted meanwhile has nothing left to record.
    if (const QSqlRecord stored = m_history ? storedRow(key) : QSqlRecord(); !stored.isEmpty())
        m_history->recordDeletion(m_table, m_keyField, stored);
    execSql(db, u"DELETE FROM %1 WHERE %2 = :key"_s.arg(Schema::quote(m_table), Schema::quote(m_keyField)),
            {{u":key"_s, key}});
    // The row leaves the snapshot only after the commit. The current index stays, or moves to the
    // new last row when the deleted row was last.
    transaction.commit();
    removeRow(m_current);
    m_current = std::min(m_current, rowCount() - 1);
    m_atEnd = isEmpty();
    emit rowsReset();
    emit currentRowChanged();
}

QSqlRecord Dataset::emptyRecord() const
{
    QSqlRecord record = m_columns;
    // Before any columns have been read, the table's own columns are used.
    if (record.isEmpty())
        record = QSqlDatabase::database(m_connection, false).record(m_table);
    for (int i = 0; i < record.count(); ++i)
        record.setNull(i);
    return record;
}

void Dataset::requireOpen(const char *operation) const
{
    if (!isOpen())
        throw Error(u"数据集未打开，无法执行 %1"_s.arg(QLatin1StringView(operation)));
}

void Dataset::finishPending()
{
    if (!isEditing())
        return;
    emit aboutToPost();
    // A pending edit with no changes is cancelled; any other is posted. A post that throws stops
    // the move that called this.
    if (m_changed.isEmpty())
        cancel();
    else
        post();
}

void Dataset::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged(state);
}

QVariant Dataset::keyValue() const
{
    const int index = m_columns.indexOf(m_keyField);
    if (index < 0)
        throw Error(u"查询结果中没有主键字段 %1，无法写回"_s.arg(m_keyField));
    return packedrow::value(rowAt(m_current), index);
}

void Dataset::refuseInvalidDays() const
{
    for (const QString &field : m_dayFields) {
        const int index = m_pending.indexOf(field);
        if (index < 0 || !m_changed.contains(m_pending.fieldName(index)))
            continue;
        const QVariant value = m_pending.value(index);
        // A changed day field that still holds text here was typed as something that is not a
        // date. Null clears the field and passes.
        if (!value.isNull() && value.typeId() != QMetaType::QDate)
            throw Error(u"“%1”不是有效的日期，请按 %2 的格式输入，例如 %3"_s.arg(
                value.toString(), shortDateFormat(), QLocale().toString(QDate::currentDate(), shortDateFormat())));
    }
}

void Dataset::postInsert()
{
    QStringList columns;
    QStringList placeholders;
    SqlBindings bindings;
    // Only changed fields are inserted, bound as :p0, :p1 and so on. With none, DEFAULT VALUES
    // lets the table fill every column, and RETURNING yields the key the database assigned.
    for (const QString &field : std::as_const(m_changed)) {
        const QString placeholder = u":p%1"_s.arg(bindings.size());
        columns << Schema::quote(field);
        placeholders << placeholder;
        bindings.emplace_back(placeholder, m_pending.value(field));
    }
    const QString target = Schema::quote(m_table);
    const QString returning = u" RETURNING "_s + Schema::quote(m_keyField);
    const QString statement = columns.isEmpty()
                                  ? u"INSERT INTO %1 DEFAULT VALUES"_s.arg(target) + returning
                                  : u"INSERT INTO %1 (%2) VALUES (%3)"_s.arg(target, columns.join(u", "_s),
                                                                            placeholders.join(u", "_s)) + returning;
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    Transaction transaction(db);
    const QVariant key = execSqlReturning(db, statement, bindings);
    // The row is read back inside the transaction, so the history and the snapshot get the values
    // as stored, defaults included.
    const QSqlRecord full = reload(key);
    if (m_history)
        m_history->recordInsert(m_table, m_keyField, full);
    transaction.commit();
    // The new key is marked as written so later reads skip it. The row is then appended to
    // m_inserted and becomes current at the end of the list.
    markWritten(key);
    m_inserted.append(packedrow::fromRecord(asListed(full)));
    m_current = rowCount() - 1;
    m_atEnd = false;
    m_pending = QSqlRecord();
    m_changed.clear();
    setState(State::Browse);
    emit rowsReset();
    emit currentRowChanged();
}

void Dataset::postEdit()
{
    if (m_changed.isEmpty()) {
        cancel();
        return;
    }
    QStringList assignments;
    SqlBindings bindings;
    for (const QString &field : std::as_const(m_changed)) {
        const QString placeholder = u":p%1"_s.arg(bindings.size());
        assignments << Schema::quote(field) + u" = "_s + placeholder;
        bindings.emplace_back(placeholder, m_pending.value(field));
    }
    const QVariant key = keyValue();
    bindings.emplace_back(u":key"_s, key);
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    Transaction transaction(db);
    // The old values as stored now, not as this snapshot saw them: the history must not lie.
    const QSqlRecord before = m_history ? storedRow(key) : QSqlRecord();
    execSql(db,
            u"UPDATE %1 SET %2 WHERE %3 = :key"_s.arg(Schema::quote(m_table), assignments.join(u", "_s),
                                                    Schema::quote(m_keyField)),
            bindings);
    const QSqlRecord full = reload(key);
    // History is recorded only when the row was found before the update.
    if (m_history && !before.isEmpty())
        m_history->recordUpdate(m_table, m_keyField, before, full);
    transaction.commit();
    markWritten(key);
    replaceRow(m_current, packedrow::fromRecord(asListed(full)));
    m_pending = QSqlRecord();
    m_changed.clear();
    setState(State::Browse);
    emit rowUpdated(m_current);
    emit currentRowChanged();
}

QSqlRecord Dataset::storedRow(const QVariant &key) const
{
    QSqlQuery query = execSql(QSqlDatabase::database(m_connection, false),
                              u"SELECT * FROM %1 WHERE %2 = :key"_s.arg(Schema::quote(m_table), Schema::quote(m_keyField)),
                              {{u":key"_s, key}});
    return nextRow(query) ? query.record() : QSqlRecord();
}

QSqlRecord Dataset::reload(const QVariant &key) const
{
    QSqlRecord full = storedRow(key);
    if (full.isEmpty())
        throw Error(u"刚保存的记录无法读回（%1 = %2）"_s.arg(m_keyField, key.toString()));
    return full;
}

QSqlRecord Dataset::asListed(const QSqlRecord &full) const
{
    // Only the columns the statement selected, so the row looks like its neighbours in the snapshot.
    if (m_columns.isEmpty())
        return full;
    QSqlRecord record = m_columns;
    for (int i = 0; i < record.count(); ++i)
        record.setValue(i, full.value(record.fieldName(i)));
    return record;
}

// Stored rows are either held by position, after locate, or in the read list; m_inserted comes
// after them in both cases.
int Dataset::storedCount() const
{
    return m_positions ? m_positions->count() : int(m_rows.size());
}

// With 40 stored rows, row 41 is m_inserted[1].
QByteArray Dataset::rowAt(int row) const
{
    const int stored = storedCount();
    if (row >= stored)
        return m_inserted.at(row - stored);
    return m_positions ? m_positions->rowAt(row) : m_rows.at(row);
}

void Dataset::replaceRow(int row, const QByteArray &packed)
{
    const int stored = storedCount();
    if (row >= stored)
        m_inserted[row - stored] = packed;
    else if (m_positions)
        m_positions->replaceRow(row, packed);
    else
        m_rows[row] = packed;
}

void Dataset::removeRow(int row)
{
    const int stored = storedCount();
    if (row >= stored)
        m_inserted.removeAt(row - stored);
    else if (m_positions)
        m_positions->removeAt(row);
    else
        m_rows.removeAt(row);
}

// Keys are taken as 64-bit integers, matching m_written and ListPositions.
qint64 Dataset::keyOf(const QByteArray &packed) const
{
    const int index = m_columns.indexOf(m_keyField);
    if (index < 0)
        throw Error(u"查询结果中没有主键字段 %1，无法写回"_s.arg(m_keyField));
    return packedrow::value(packed, index).toLongLong();
}

// The list held by position also leaves the key out, so its later reads skip the row just as
// readRows does for streamed rows.
void Dataset::markWritten(const QVariant &key)
{
    m_written.insert(key.toLongLong());
    if (m_positions)
        m_positions->leaveOut(key.toLongLong());
}

void Dataset::readAllUnlessOrdered()
{
    // Without an order, rows read after a write could not be told from the written ones.
    if (m_orderField.isEmpty()) {
        fetchAll();
        return;
    }
    // A statement still being read holds the file as it was when it began: a write beside it would
    // be refused once another connection had written since. From here on the list reads by position.
    locate();
}

namespace {

const QString kAfterValue = u"cbcdeskAfterValue"_s;
const QString kAfterKey = u"cbcdeskAfterKey"_s;

// Integers written into the statement: keys are numbers the database made.
QString keyList(const std::vector<qint64> &keys)
{
    QStringList texts;
    texts.reserve(qsizetype(keys.size()));
    for (qint64 key : keys)
        texts << QString::number(key);
    return texts.join(u',');
}

} // namespace

std::vector<std::pair<QVariant, int>> Dataset::countRowsAfter(const QByteArray &lastRead) const
{
    const QString order = Schema::quote(m_orderField);
    const QString key = Schema::quote(m_keyField);
    QHash<QString, QVariant> parameters = m_parameters;
    QString after;
    if (!lastRead.isEmpty()) {
        // Admits rows after the last read one in (order, key) sequence. After a last row with
        // order "B" and key 7, rows with order "C" pass, and rows with order "B" need key 8 or
        // more.
        after = u" WHERE %1 > :%3 OR (%1 = :%3 AND %2 > :%4)"_s.arg(order, key, kAfterValue, kAfterKey);
        parameters.insert(kAfterValue, packedrow::value(lastRead, m_columns.indexOf(m_orderField)));
        parameters.insert(kAfterKey, keyOf(lastRead));
    }
    const QString from = u" FROM (\n%1\n) AS listed"_s.arg(statement()) + after;
    std::vector<std::pair<QVariant, int>> counts;
    // One count per order value, in order, for the rows not yet read.
    QSqlQuery counted = runStatement(m_connection, u"SELECT %1, COUNT(*)"_s.arg(order) + from
                                                       + u" GROUP BY %1 ORDER BY %1"_s.arg(order), parameters);
    while (nextRow(counted))
        counts.emplace_back(counted.value(0), counted.value(1).toInt());
    if (m_written.isEmpty())
        return counts;
    // Rows this dataset wrote are listed where the writing left them, not where they now sort.
    const std::vector<qint64> written(m_written.cbegin(), m_written.cend());
    QSqlQuery moved = runStatement(m_connection,
                                   u"SELECT %1"_s.arg(order) + from + (after.isEmpty() ? u" WHERE "_s : u" AND "_s)
                                       + u"%1 IN (%2)"_s.arg(key, keyList(written)),
                                   parameters);
    // Each written row still found among those rows lowers its group's count by one, because that
    // row is already listed elsewhere.
    while (nextRow(moved)) {
        const QVariant value = moved.value(0);
        const auto found = std::find_if(counts.begin(), counts.end(),
                                        [&](const auto &count) { return sameValue(count.first, value); });
        if (found != counts.end())
            --found->second;
    }
    return counts;
}

std::vector<qint64> Dataset::keysOfValue(const QVariant &value, const QVariant &afterKey) const
{
    const QString order = Schema::quote(m_orderField);
    const QString key = Schema::quote(m_keyField);
    QHash<QString, QVariant> parameters = m_parameters;
    parameters.insert(kAfterValue, value);
    // Returns the keys of one order value in key order. afterKey resumes inside a group whose
    // first keys were already read.
    QString statementText = u"SELECT %2 FROM (\n%3\n) AS listed WHERE %1 = :%4"_s.arg(order, key, statement(), kAfterValue);
    if (afterKey.isValid()) {
        statementText += u" AND %1 > :%2"_s.arg(key, kAfterKey);
        parameters.insert(kAfterKey, afterKey);
    }
    QSqlQuery query = runStatement(m_connection, statementText + u" ORDER BY "_s + key, parameters);
    std::vector<qint64> keys;
    while (nextRow(query))
        keys.push_back(query.value(0).toLongLong());
    return keys;
}

QHash<qint64, QByteArray> Dataset::rowsByKey(const std::vector<qint64> &keys) const
{
    QHash<qint64, QByteArray> rows;
    QStringList columns;
    for (const QString &field : fieldNames())
        columns << Schema::quote(field);
    // Reads straight from the table by key rather than through the statement, taking only the
    // columns the statement listed. This query binds no parameters.
    QSqlQuery query = runStatement(m_connection,
                                   u"SELECT %1 FROM %2 WHERE %3 IN (%4)"_s.arg(columns.join(u", "_s),
                                                                              Schema::quote(m_table),
                                                                              Schema::quote(m_keyField),
                                                                              keyList(keys)),
                                   {});
    const int keyIndex = m_columns.indexOf(m_keyField);
    // The key's index among the statement's columns is also its index here, because this selection
    // names those same columns in the same order.
    while (nextRow(query))
        rows.insert(query.value(keyIndex).toLongLong(), packedrow::fromQuery(query, m_columns.count()));
    return rows;
}

void Dataset::locate()
{
    // Runs only when canLocate allows it and the dataset is not already read by position.
    if (!canLocate() || m_positions)
        return;
    const int orderIndex = m_columns.indexOf(m_orderField);
    if (orderIndex < 0)
        throw Error(u"查询结果中没有排序字段 %1"_s.arg(m_orderField));
    // The rows read so far keep their places, grouped as read.
    std::vector<ListPositions::Group> groups;
    for (const QByteArray &row : std::as_const(m_rows)) {
        const QVariant value = packedrow::value(row, orderIndex);
        // A new group starts whenever the order value changes between consecutive read rows.
        if (groups.empty() || !sameValue(groups.back().value, value))
            groups.push_back({value, {}, 0, true, {}});
        groups.back().keys.push_back(keyOf(row));
        ++groups.back().count;
    }
    const QByteArray lastRead = m_rows.isEmpty() ? QByteArray() : m_rows.last();
    for (const auto &[value, count] : countRowsAfter(lastRead)) {
        // A counted group with the same value as the last read group continues that group: its
        // keys are fetched after the last read key. Counts pushed below zero by the written-row
        // subtraction are held at zero.
        const bool partlyRead = !groups.empty() && groups.back().keysRead && sameValue(groups.back().value, value);
        groups.push_back({value, partlyRead ? QVariant(keyOf(lastRead)) : QVariant(), std::max(count, 0), false, {}});
    }
    ListPositions::Reading reading{
        [this](const ListPositions::Group &group) { return keysOfValue(group.value, group.afterKey); },
        [this](const std::vector<qint64> &keys) { return rowsByKey(keys); },
    };
    auto positions = std::make_unique<ListPositions>(std::move(groups), std::move(reading));
    for (qint64 key : std::as_const(m_written))
        positions->leaveOut(key);
    // The rows already read keep positions from 0 onward.
    positions->keepRows(0, m_rows);
    const int unread = positions->count() - int(m_rows.size());
    m_reader.reset(); // what is left of the statement is read by position from now on
    // The unread rows appear between the read rows and m_inserted. When there are none, the switch
    // happens without any fetch signal.
    if (unread <= 0) {
        m_positions = std::move(positions);
        m_rows.clear();
        return;
    }
    insertStoredRows(unread, [&] {
        m_positions = std::move(positions);
        m_rows.clear();
    });
}

} // namespace cbc
