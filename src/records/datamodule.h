#pragma once

#include "records/changehistory.h"
#include "records/connection.h"
#include "records/dataset.h"

#include <QObject>
#include <QSqlDatabase>

namespace cbc {

// The data store: one connection and the six datasets every screen works through.
// Creating it opens the connection, brings the schema up to date and opens the settings, users and
// ranges datasets; it throws cbc::Error with the database's own text when any of that fails.
class TDataModule4 : public QObject
{
    Q_OBJECT

public:
    explicit TDataModule4(const ConnectionSpec &spec, QObject *parent = nullptr);
    ~TDataModule4() override;

    // Creates a new database (schema, the 20 ranges, the settings row). Refuses an existing SQLite file.
    static void createDatabase(const ConnectionSpec &spec);

    QSqlDatabase database() const;
    QString connectionName() const { return m_connectionName; }

    Dataset &caseRecords() { return ADOQuery1; }
    Dataset &histogramRows() { return ADOQuery2; }
    Dataset &resultItems() { return ADOQuery3; }
    Dataset &settings() { return ADOQuery4; }
    Dataset &users() { return ADOQuery5; }
    Dataset &ranges() { return ADO_mb; }

    // The analyzer's block marker prefix from the settings row.
    QString markerPrefix();

    // Every change posted or deleted through the datasets is written here, naming the current user.
    ChangeHistory &history() { return m_history; }
    // The logged-in user; until a login, the operating-system account.
    void setCurrentUser(const QString &user) { m_history.setUser(user); }
    QString currentUser() const { return m_history.user(); }

private:
    QString m_connectionName;
    ChangeHistory m_history;
    Dataset ADOQuery1; // case records, table x
    Dataset ADOQuery2; // histogram rows, table shuju
    Dataset ADOQuery3; // result items, table bl_suju
    Dataset ADOQuery4; // the settings row, table reportname
    Dataset ADOQuery5; // users, table mima
    Dataset ADO_mb;    // reference ranges, table mb, in catalogue order
};

} // namespace cbc
