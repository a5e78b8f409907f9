#pragma once

#include "analyzer/catalogue.h"
#include "db/sqlexec.h"

#include <QDate>
#include <QSqlQuery>

// Case records and result sets written straight into a test database, as the import stores them:
// 20 items per result set in catalogue order, the WBC item flagged "↑".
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

inline int count(const QSqlDatabase &db, const QString &table, const QString &where = QStringLiteral("1=1"))
{
    QSqlQuery query = cbc::execSql(db, QStringLiteral("SELECT count(*) FROM %1 WHERE %2").arg(table, where));
    query.next();
    return query.value(0).toInt();
}

inline QStringList catalogueCodes()
{
    QStringList codes;
    for (const cbc::CatalogueEntry &entry : cbc::catalogue())
        codes << entry.code;
    return codes;
}

} // namespace caserecords
