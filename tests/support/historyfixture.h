#pragma once

#include "signedin.h"

#include "analyzer/catalogue.h"
#include "records/datastore.h"
#include "records/recordediting.h"
#include "db/sqlexec.h"
#include "records/sqlresultstore.h"
#include "tempstore.h"

#include <QSqlQuery>

// A data store holding what the operator corrects in the history tests.
namespace historyfixture {

using namespace Qt::StringLiterals;
using cbc::Dataset;

const QDate kToday(2026, 12, 13);

// One case record 王小明 with one result set as the import stores it (20 items, WBC 12.5 flagged "↑"),
// listed as the operator sees it after a search and a click; 李医生 is logged in.
struct Fixture
{
    TempStore t;
    cbc::RecordEditing editing{*t.store};
    QString recordNo;
    QString resultSetId;

    Fixture()
    {
        cbc::execSql(t.store->database(), u"INSERT INTO x (name, \"date\") VALUES ('王小明', :d)"_s, {{u":d"_s, kToday}});
        recordNo = scalar(u"SELECT max(no) FROM x"_s);
        cbc::SqlResultStore results(t.store->db());
        const qint64 id = results.insertResultSet(recordNo, u"rbc"_s, u"plt"_s, u"wbc"_s);
        QList<cbc::ResultItem> items;
        for (const cbc::CatalogueEntry &entry : cbc::catalogue())
            items.append({entry.code, entry.name, u"12.5"_s, entry.code == u"WBC"_s ? u"↑"_s : QString(), entry.unit,
                          entry.range});
        results.completeResultSet(id, u"0001"_s, u"2026-12-13"_s, items);
        resultSetId = QString::number(id);
        signInAs(*t.store, u"李医生"_s); // settings and ranges too: an administrator
        editing.search(cbc::CaseSearch::lastDays(3, kToday));
        editing.caseRecordClicked();
    }

    QString scalar(const QString &statement)
    {
        QSqlQuery query = cbc::execSql(t.store->database(), statement);
        query.next();
        return query.value(0).toString();
    }
    // Rows of changed fields; the sign-in of the fixture's user is no change.
    int historyRows() { return scalar(u"SELECT count(*) FROM cbcdesk_history WHERE change_kind <> 'signin'"_s).toInt(); }
    QString itemKey(const QString &code)
    {
        Dataset &items = t.store->resultItems();
        for (items.first(); !items.atEnd(); items.next())
            if (items.text(u"name"_s) == code)
                return items.text(u"ID"_s);
        return {};
    }
    // Types a value into the result edit strip on the item with this code and presses 保存.
    void correctItem(const QString &code, const QString &field, const QString &value)
    {
        itemKey(code);
        t.store->resultItems().setValue(field, value);
        editing.saveResultItem();
    }
    QString storedValue(const QString &code)
    {
        return scalar(u"SELECT jiegou FROM bl_suju WHERE name = '%1' AND hao = '%2'"_s.arg(code, resultSetId));
    }

    // Fails every later write of one kind to a table, as a database would that refuses it.
    void refuse(const QString &statement, const QString &table)
    {
        QSqlDatabase db = t.store->database();
        if (TestDatabase::onServer()) {
            cbc::execSql(db, u"CREATE FUNCTION refuse() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'refused'; END $$ "
                             "LANGUAGE plpgsql"_s);
            cbc::execSql(db, u"CREATE TRIGGER refuse BEFORE %1 ON %2 FOR EACH ROW EXECUTE FUNCTION refuse()"_s.arg(
                                 statement, table));
        } else {
            cbc::execSql(db, u"CREATE TRIGGER refuse BEFORE %1 ON %2 BEGIN SELECT RAISE(ABORT, 'refused'); END"_s.arg(
                                 statement, table));
        }
    }
};

} // namespace historyfixture
