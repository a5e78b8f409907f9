#pragma once

#include "analyzer/catalogue.h"
#include "db/dataset.h"
#include "db/sqlexec.h"
#include "records/datastore.h"

#include <QDate>
#include <QSqlQuery>

// The rows tests put into a database and the counts they read back. Case records and result sets are
// written straight into the tables as the import stores them (20 items per result set in catalogue
// order, the WBC item flagged "↑"), or a case record is posted through a dataset as the window does.
namespace caserecords {

inline QString returnedKey(QSqlQuery query)
{
    query.next();
    return query.value(0).toString();
}

inline QString add(const QSqlDatabase &db, const QString &name, const QDate &date)
{
    return returnedKey(cbc::execSql(db, QStringLiteral("INSERT INTO x (name, \"date\") VALUES (:n, :d) RETURNING no"),
                                    {{QStringLiteral(":n"), name}, {QStringLiteral(":d"), date}}));
}

inline QString addResultSet(const QSqlDatabase &db, const QString &caseNo, const QString &sampleId)
{
    const QString id = returnedKey(cbc::execSql(
        db, QStringLiteral("INSERT INTO shuju (hao, id2, riqi) VALUES (:h, :s, '2026-12-13') RETURNING id"),
        {{QStringLiteral(":h"), caseNo}, {QStringLiteral(":s"), sampleId}}));
    for (const cbc::CatalogueEntry &entry : cbc::catalogue())
        cbc::execSql(db,
                     QStringLiteral("INSERT INTO bl_suju (hao, name, name1, jiegou, fx, danwei, fanwei) "
                                    "VALUES (:h, :c, :n, '12.5', :f, :u, :r)"),
                     {{QStringLiteral(":h"), id},
                      {QStringLiteral(":c"), entry.code},
                      {QStringLiteral(":n"), entry.name},
                      {QStringLiteral(":f"), entry.code == QStringLiteral("WBC") ? QStringLiteral("↑") : QString()},
                      {QStringLiteral(":u"), entry.unit},
                      {QStringLiteral(":r"), entry.range}});
    return id;
}

// A new case record posted through the case-record dataset (opened first when closed), which is left
// on it; the day only when one is given. Returns its no.
inline QString post(cbc::Dataset &cases, const QString &name = QStringLiteral("张三"), const QDate &date = {})
{
    if (!cases.isOpen())
        cases.open();
    cases.insert();
    cases.setValue(QStringLiteral("name"), name);
    if (date.isValid())
        cases.setValue(QStringLiteral("date"), date);
    cases.post();
    return cases.text(QStringLiteral("no"));
}

inline QString post(cbc::DataStore &store, const QString &name = QStringLiteral("张三"),
                    const QDate &date = QDate::currentDate())
{
    return post(store.caseRecords(), name, date);
}

// The single number a "SELECT count(*) ..." statement yields; -1 when it yields no row.
inline int countOf(const QSqlDatabase &db, const QString &statement)
{
    QSqlQuery query = cbc::execSql(db, statement);
    return cbc::nextRow(query) ? query.value(0).toInt() : -1;
}

inline int countOf(const cbc::DataStore &store, const QString &statement)
{
    return countOf(store.database(), statement);
}

inline int count(const QSqlDatabase &db, const QString &table, const QString &where = QStringLiteral("1=1"))
{
    return countOf(db, QStringLiteral("SELECT count(*) FROM %1 WHERE %2").arg(table, where));
}

inline QStringList catalogueCodes()
{
    QStringList codes;
    for (const cbc::CatalogueEntry &entry : cbc::catalogue())
        codes << entry.code;
    return codes;
}

} // namespace caserecords
