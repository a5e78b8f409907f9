#pragma once

#include "db/rowreader.h"

#include <QHash>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <memory>

namespace cbc {

// PostgreSQL: a list's rows, read on a connection of the list's own.
//
// A statement is planned for all its rows, and the driver reads every row not yet handed over before
// its connection can run anything else: a ten-year search took most of a second to show its first
// screen and as long again to be left. So a list reads through a cursor, which is planned for its first
// rows, hands over only what is fetched, and is dropped with its unread rows by ending the read-only
// transaction it lives in. A list of a handful of rows (a record's result sets, a result set's items) is
// read whole by a statement prepared once, with no transaction.
//
// Opening a list costs one exchange with the server: the cursor's BEGIN, DECLARE and first FETCH travel
// as one text, and its transaction ends with one more once it is read to its end or left. There the
// parameters (":name") go into the statement as literals written by the driver, as its own prepared
// statements do.
//
// A connection of its own: a statement run on a connection drops the rows of the one before, so a list
// still being read would end after its first rows once another list was opened on the same one. What a
// list writes goes through the shared connection and its transactions.
class ServerReader
{
public:
    // A connection made like sharedConnection (opened at the first use).
    explicit ServerReader(const QString &sharedConnection);
    ~ServerReader();
    ServerReader(const ServerReader &) = delete;
    ServerReader &operator=(const ServerReader &) = delete;

    // The rows of statement through a cursor, its first firstRows already read.
    std::unique_ptr<RowReader> openCursor(const QString &statement, const QHash<QString, QVariant> &parameters,
                                          int firstRows);
    // All rows of statement, read at once.
    std::unique_ptr<RowReader> readWhole(const QString &statement, const QHash<QString, QVariant> &parameters);
    // Both: a connection the server dropped while it sat unused is made anew and the statement runs once
    // more. Throw cbc::Error with the server's text.

private:
    friend class CursorRows;
    template<typename Run>
    auto runOnOwnConnection(const Run &run);
    QSqlQuery declareCursor(QSqlDatabase &db, const QString &statement, const QHash<QString, QVariant> &parameters,
                            int firstRows);
    std::unique_ptr<RowReader> selectWhole(QSqlDatabase &db, const QString &statement,
                                           const QHash<QString, QVariant> &parameters);
    QSqlQuery fetch(int count);
    // The cursor of that open is read to its end or no longer wanted: its transaction ends now, so none
    // stays open (holding its tables against a schema change) behind a list that shows all its rows. A
    // later open's cursor is not touched.
    void release(quint64 openNumber);
    void endTransaction();

    QString m_connection;
    std::unique_ptr<QSqlQuery> m_whole; // the last statement read whole, kept prepared on the server
    quint64 m_opens = 0; // numbers each open, so a reader left from an earlier one cannot end a later cursor
    bool m_inTransaction = false;
};

} // namespace cbc
