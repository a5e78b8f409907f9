#include "db/dataset.h"

#include "common/error.h"
#include "db/rowchanges.h"
#include "db/connection.h"
#include "db/dialect.h"
#include "common/dayformat.h"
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

void Dataset::setStatement(const QString &line)
{
    close();
    m_lines = QStringList{line};
}

void Dataset::addLine(const QString &line)
{
    close();
    m_lines << line;
}

void Dataset::setParameter(const QString &name, const QVariant &value)
{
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
    if (dialect().onServer()) {
        if (!m_serverReader)
            m_serverReader = std::make_unique<ServerReader>(m_connection);
        return expected == Rows::Few ? m_serverReader->readWhole(statement(), m_parameters)
                                     : m_serverReader->openCursor(statement(), m_parameters, kFirstRows);
    }
    return std::make_unique<StatementRows>(runStatement(m_connection, statement(), m_parameters));
}

void Dataset::open(Rows expected)
{
    if (isOpen())
        return;
    // A DELETE left as the statement must not run a second time because a list was opened.
    if (!returnsRows(statement()))
        throw Error(u"该语句不返回记录，不能打开：%1"_s.arg(statement()));
    m_reader.reset();
    m_reader = openRows(expected);
    m_columns = m_reader->columns();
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
    m_pending = QSqlRecord();
    m_changed.clear();
    m_rows.clear();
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
        rows = m_reader->read(count);
    } catch (...) {
        m_reader.reset();
        throw;
    }
    if (m_reader->atEnd())
        m_reader.reset(); // the statement has no further rows
    return rows;
}

void Dataset::fetchMore(int count)
{
    const QList<QByteArray> fetched = readRows(count);
    if (fetched.isEmpty())
        return;
    emit rowsAboutToBeFetched(rowCount(), rowCount() + int(fetched.size()) - 1);
    m_rows.append(fetched);
    emit rowsFetched();
}

void Dataset::fetchAll()
{
    while (m_reader)
        fetchMore(kFetchRows * 16);
}

void Dataset::next()
{
    requireOpen("Next");
    finishPending();
    if (m_current + 1 >= rowCount())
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
    while (row >= rowCount() && canFetchMore())
        fetchMore(kFetchRows);
    if (m_rows.isEmpty()) {
        m_atEnd = true;
        return;
    }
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
    const QSqlRecord &record = isEditing() ? m_pending : m_columns;
    const int index = record.indexOf(field);
    if (index < 0)
        throw Error(u"字段 %1 不存在"_s.arg(field));
    if (isEditing())
        return record.value(index);
    return m_current >= 0 ? packedrow::value(m_rows[m_current], index) : QVariant();
}

QString Dataset::text(const QString &field) const
{
    const QVariant v = value(field);
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime)
        return v.toDate().toString(Qt::ISODate);
    return v.toString();
}

QDate Dataset::date(const QString &field) const
{
    const QVariant v = value(field);
    if (v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime)
        return v.toDate();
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
    if (isEditing() && row == currentRow())
        return m_pending.value(field);
    const int index = m_columns.indexOf(field);
    return index < 0 ? QVariant() : packedrow::value(m_rows[row], index);
}

void Dataset::setValue(const QString &field, const QVariant &value)
{
    requireOpen("SetValue");
    if (!isEditing())
        edit();
    const int index = m_pending.indexOf(field);
    if (index < 0)
        throw Error(u"字段 %1 不存在"_s.arg(field));
    if (field.compare(m_keyField, Qt::CaseInsensitive) == 0)
        throw Error(u"字段 %1 由数据库自动编号，不能修改"_s.arg(field));
    QVariant stored = value;
    if (isDayField(field) && value.typeId() == QMetaType::QDateTime)
        stored = value.toDate();
    else if (isDayField(field) && value.typeId() != QMetaType::QDate) {
        // One stored form whatever was typed; a text that is no date waits for post to be refused.
        const QString typed = value.toString().trimmed();
        const QDate day = parseDay(typed);
        stored = typed.isEmpty() ? QVariant() : day.isValid() ? QVariant(day) : QVariant(typed);
    }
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
    if (m_rows.isEmpty()) {
        insert();
        return;
    }
    fetchAll(); // what is written must not turn up again in rows fetched later
    m_pending = packedrow::toRecord(m_rows[m_current], m_columns);
    m_changed.clear();
    setState(State::Edit);
}

void Dataset::insert()
{
    requireOpen("Insert");
    finishPending();
    fetchAll();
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
    if (wasInserting)
        emit rowsReset();
    emit currentRowChanged();
}

void Dataset::refreshCurrentRow()
{
    if (!isOpen() || isEditing() || m_current < 0 || m_current >= rowCount())
        return;
    const QSqlRecord full = storedRow(keyValue());
    if (full.isEmpty())
        return;
    m_rows[m_current] = packedrow::fromRecord(asListed(full));
    emit rowUpdated(m_current);
    emit currentRowChanged();
}

void Dataset::remove()
{
    requireOpen("Delete");
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    cancel();
    fetchAll();
    if (m_rows.isEmpty())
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
    transaction.commit();
    m_rows.removeAt(m_current);
    m_current = std::min(m_current, rowCount() - 1);
    m_atEnd = m_rows.isEmpty();
    emit rowsReset();
    emit currentRowChanged();
}

QSqlRecord Dataset::emptyRecord() const
{
    QSqlRecord record = m_columns;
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
    return packedrow::value(m_rows[m_current], index);
}

void Dataset::refuseInvalidDays() const
{
    for (const QString &field : m_dayFields) {
        const int index = m_pending.indexOf(field);
        if (index < 0 || !m_changed.contains(m_pending.fieldName(index)))
            continue;
        const QVariant value = m_pending.value(index);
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
    const QSqlRecord full = reload(key);
    if (m_history)
        m_history->recordInsert(m_table, m_keyField, full);
    transaction.commit();
    m_rows.append(packedrow::fromRecord(asListed(full)));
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
    if (m_history && !before.isEmpty())
        m_history->recordUpdate(m_table, m_keyField, before, full);
    transaction.commit();
    m_rows[m_current] = packedrow::fromRecord(asListed(full));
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

} // namespace cbc
