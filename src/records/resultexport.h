#pragma once

#include <QDate>
#include <QList>
#include <QStringList>

namespace cbc {

class Database;

// The result sets and items of case records as lines of a table: one line a result item, with its
// case record and result set beside it. Every call throws cbc::Error with the database's text.
class ResultExport
{
public:
    explicit ResultExport(Database &db);

    static QStringList header();
    // The case records examined between from and to (both included), oldest first.
    QList<qint64> caseRecordsBetween(const QDate &from, const QDate &to) const;
    // The lines of the given case records in that order, their result sets and items in stored order.
    QList<QStringList> lines(const QList<qint64> &caseRecordNos) const;

private:
    Database &m_db;
};

} // namespace cbc
