#pragma once

#include "records/datastore.h"
#include "db/sqlexec.h"

#include <QDate>
#include <QSqlQuery>

// Rows the tests put into a data store, and counts they read back.
namespace testsupport {

// A new case record posted through the case-record dataset, which is left open on it; returns its no.
inline QString addCaseRecord(cbc::DataStore &store, const QString &name = QStringLiteral("张三"),
                             const QDate &date = QDate::currentDate())
{
    cbc::Dataset &cases = store.caseRecords();
    if (!cases.isOpen())
        cases.open();
    cases.insert();
    cases.setValue(QStringLiteral("name"), name);
    cases.setValue(QStringLiteral("date"), date);
    cases.post();
    return cases.text(QStringLiteral("no"));
}

// The single number a "SELECT count(*) ..." statement yields.
inline int count(cbc::DataStore &store, const QString &statement)
{
    QSqlQuery query = cbc::execSql(store.database(), statement);
    query.next();
    return query.value(0).toInt();
}

} // namespace testsupport
