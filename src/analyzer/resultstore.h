#pragma once

#include "analyzer/bounds.h"

#include <QList>
#include <QString>

namespace cbc {

// One stored result item: the catalogue texts of its position, the value as received and its flag.
struct ResultItem
{
    QString code;  // name
    QString name;  // name1
    QString value; // jiegou, untrimmed
    QString flag;  // fx: "↑", "↓" or null
    QString unit;  // danwei
    QString range; // fanwei
};

// A result set as the import stored it.
struct ResultSet
{
    qint64 id = 0;     // the result set's id in shuju; the items carry it as their hao
    QString recordNo;  // the case record's no, the row's hao
    QString sampleId;  // id2
    QString date;      // riqi
    QString rbc;
    QString plt;
    QString wbc;
    QList<ResultItem> items; // the 20 items in catalogue order
};

// What the import needs of the database. Every call throws cbc::Error with the database's text.
class ResultStore
{
public:
    virtual ~ResultStore() = default;

    // The reference-range rows (lower, upper) in their stored order.
    virtual QList<BoundRow> boundRows() = 0;
    // A new result set under case record recordNo; returns its id.
    virtual qint64 insertResultSet(const QString &recordNo, const QString &rbc, const QString &plt,
                                      const QString &wbc) = 0;
    // Removes a result set the import created, and any items tied to it.
    virtual void removeResultSet(qint64 resultSetId) = 0;
    // Writes the sample id and date onto the row and appends the items tied to it: all or nothing.
    virtual void completeResultSet(qint64 resultSetId, const QString &sampleId, const QString &date,
                                   const QList<ResultItem> &items) = 0;
};

} // namespace cbc
