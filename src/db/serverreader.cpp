#include "db/serverreader.h"

#include "common/error.h"
#include "db/connection.h"
#include "db/packedrow.h"
#include "db/sqlexec.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace cbc {

namespace {

const QString kCursor = u"cbcdesk_rows"_s;

bool startsName(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
}

bool continuesName(QChar c)
{
    return startsName(c) || (c >= u'0' && c <= u'9');
}

// The statement with each ":name" outside quotes replaced by its value as a literal, written by the
// driver: quotes doubled, backslashes too where the server reads them as escapes. A name without a
// value becomes NULL, as an unbound parameter does.
QString withLiterals(const QSqlDriver &driver, const QString &statement, const QHash<QString, QVariant> &parameters)
{
    QString text;
    text.reserve(statement.size() + 64);
    QChar quote;
    for (qsizetype i = 0; i < statement.size(); ++i) {
        const QChar c = statement.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            text += c;
            continue;
        }
        if (c == u'\'' || c == u'"') {
            quote = c;
            text += c;
            continue;
        }
        const bool placeholder = c == u':' && i + 1 < statement.size() && startsName(statement.at(i + 1))
                                 && (i == 0 || statement.at(i - 1) != u':');
        if (!placeholder) {
            text += c;
            continue;
        }
        qsizetype end = i + 1;
        while (end < statement.size() && continuesName(statement.at(end)))
            ++end;
        const QVariant value = parameters.value(statement.mid(i + 1, end - i - 1));
        QSqlField field(QString(), value.metaType());
        field.setValue(value);
        text += driver.formatValue(field);
        i = end - 1;
    }
    return text;
}

void requireNextResult(QSqlQuery &query)
{
    if (!query.nextResult())
        throwSqlError(query.lastError());
}

} // namespace

// Rows read in full when the statement ran.
class HeldRows final : public RowReader
{
public:
    explicit HeldRows(const QSqlRecord &columns) { m_columns = columns; }
    void append(QByteArray row) { m_rows.append(std::move(row)); }
    QList<QByteArray> read(int count) override
    {
        QList<QByteArray> rows = m_rows.mid(m_read, count);
        m_read += rows.size();
        m_atEnd = m_read >= m_rows.size();
        return rows;
    }

private:
    QList<QByteArray> m_rows;
    qsizetype m_read = 0;
};

// The rows of one cursor: the batch read last, and further batches fetched when it is used up.
class CursorRows final : public RowReader
{
public:
    CursorRows(ServerReader &server, QSqlQuery firstBatch, int asked)
        : m_server(server)
        , m_batch(std::move(firstBatch))
        , m_asked(asked)
        , m_openNumber(server.m_opens)
    {
        m_columns = m_batch.record();
    }
    ~CursorRows() override { m_server.release(m_openNumber); }

    QList<QByteArray> read(int count) override
    {
        QList<QByteArray> rows;
        const int columns = m_columns.count();
        while (!m_atEnd && rows.size() < count) {
            if (m_batch.next()) {
                rows.append(packedrow::fromQuery(m_batch, columns));
                continue;
            }
            if (m_batch.size() < m_asked) { // the server had no more
                m_atEnd = true;
                m_server.release(m_openNumber);
                break;
            }
            m_asked = std::max(int(count - rows.size()), kLeastBatch);
            m_batch = m_server.fetch(m_asked);
        }
        return rows;
    }

private:
    static constexpr int kLeastBatch = 64;
    ServerReader &m_server;
    QSqlQuery m_batch;
    int m_asked;
    quint64 m_openNumber;
};

ServerReader::ServerReader(const QString &sharedConnection)
    : m_connection(u"%1-reading-%2"_s.arg(sharedConnection).arg(quintptr(this), 0, 16))
{
    QSqlDatabase::cloneDatabase(QSqlDatabase::database(sharedConnection, false), m_connection);
}

ServerReader::~ServerReader()
{
    m_whole.reset();
    closeConnection(m_connection); // ends a transaction still open with it
}

template<typename Run>
auto ServerReader::runOnOwnConnection(const Run &run)
{
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    if (db.isOpen()) {
        try {
            return run(db);
        } catch (const Error &) {
            // The connection holds nothing but this list's rows: when the server dropped it (a restart,
            // a network cut) while it sat unused, it is made anew and the statement runs once more.
            m_whole.reset();
            db.close();
        }
    }
    m_inTransaction = false;
    if (!db.open())
        throwSqlError(db.lastError());
    return run(db);
}

std::unique_ptr<RowReader> ServerReader::openCursor(const QString &statement,
                                                    const QHash<QString, QVariant> &parameters, int firstRows)
{
    if (m_inTransaction)
        endTransaction();
    QSqlQuery firstBatch = runOnOwnConnection(
        [&](QSqlDatabase &db) { return declareCursor(db, statement, parameters, firstRows); });
    return std::make_unique<CursorRows>(*this, std::move(firstBatch), firstRows);
}

std::unique_ptr<RowReader> ServerReader::readWhole(const QString &statement, const QHash<QString, QVariant> &parameters)
{
    if (m_inTransaction)
        endTransaction();
    return runOnOwnConnection([&](QSqlDatabase &db) { return selectWhole(db, statement, parameters); });
}

QSqlQuery ServerReader::declareCursor(QSqlDatabase &db, const QString &statement,
                                      const QHash<QString, QVariant> &parameters, int firstRows)
{
    ++m_opens;
    // The FETCH starts a line of its own: a statement's last line may end in a comment.
    const QString text = u"BEGIN READ ONLY;DECLARE %1 NO SCROLL CURSOR FOR %2\n;FETCH %3 FROM %1"_s.arg(
                             kCursor, withLiterals(*db.driver(), statement, parameters))
                             .arg(firstRows);
    QSqlQuery query(db);
    const bool sent = query.exec(text);
    m_inTransaction = true; // also when a command after the BEGIN failed: aborted, it stays until rolled back
    try {
        if (!sent)
            throwSqlError(query.lastError());
        // The BEGIN and the DECLARE answer with a result each; the FETCH's holds the rows.
        requireNextResult(query);
        requireNextResult(query);
        if (!query.isSelect())
            throwSqlError(query.lastError());
    } catch (const Error &) {
        endTransaction();
        throw;
    }
    return query;
}

std::unique_ptr<RowReader> ServerReader::selectWhole(QSqlDatabase &db, const QString &statement,
                                                     const QHash<QString, QVariant> &parameters)
{
    // The same short list is opened at every click: prepared once, each opening is one EXECUTE.
    if (!m_whole || m_whole->lastQuery() != statement) {
        m_whole = std::make_unique<QSqlQuery>(db);
        if (!m_whole->prepare(statement)) {
            const QSqlError error = m_whole->lastError();
            m_whole.reset();
            throwSqlError(error);
        }
    }
    bindNamedParameters(*m_whole, statement, parameters);
    if (!m_whole->exec())
        throwSqlError(m_whole->lastError());
    auto rows = std::make_unique<HeldRows>(m_whole->record());
    while (nextRow(*m_whole))
        rows->append(packedrow::fromQuery(*m_whole, rows->columns().count()));
    m_whole->finish();
    return rows;
}

QSqlQuery ServerReader::fetch(int count)
{
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    if (!query.exec(u"FETCH %1 FROM %2"_s.arg(count).arg(kCursor)))
        throwSqlError(query.lastError());
    return query;
}

void ServerReader::release(quint64 openNumber)
{
    if (openNumber == m_opens && m_inTransaction)
        endTransaction();
}

void ServerReader::endTransaction()
{
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    if (db.isOpen())
        QSqlQuery(db).exec(u"ROLLBACK"_s); // a failure leaves a dropped connection: the next open makes it anew
    m_inTransaction = false;
}

} // namespace cbc
