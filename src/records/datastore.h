#pragma once

#include "records/changehistory.h"
#include "records/session.h"
#include "db/connection.h"
#include "records/database.h"
#include "records/review.h"
#include "db/dataset.h"
#include "db/schema.h"

#include <QObject>
#include <memory>
#include <QSqlDatabase>

namespace cbc {

// The data store: one connection and the six datasets every screen works through.
// Creating it opens the connection, brings the schema up to date and opens the settings, users and
// ranges datasets; it throws cbc::Error with the database's own text when any of that fails.
class DataStore : public QObject // DataStore
{
    Q_OBJECT

public:
    explicit DataStore(const ConnectionSpec &spec, QObject *parent = nullptr);
    ~DataStore() override;

    // Creates a new database (schema, the reference ranges, the settings row). Refuses an existing
    // database.
    static void createDatabase(const ConnectionSpec &spec, const QList<RangeRow> &ranges);

    QSqlDatabase database() const { return m_database.handle(); }
    QString connectionName() const { return m_database.connectionName(); }
    // The open database the repositories read and write.
    Database &db() { return m_database; }

    Dataset &caseRecords() { return m_caseRecords; }
    Dataset &resultSets() { return m_resultSets; }
    Dataset &resultItems() { return m_resultItems; }
    Dataset &settings() { return m_settings; }
    Dataset &users() { return m_users; }
    Dataset &ranges() { return m_ranges; }

    // Every change posted or deleted through the datasets is written here, naming the current user.
    ChangeHistory &history() { return m_history; }
    // The name the history gives the user; until a login, the operating-system account.
    void setCurrentUser(const QString &user) { m_history.setUser(user); }
    QString currentUser() const { return m_history.user(); }
    // The signed-in user and their role. Every write of the datasets asks it first: a change the
    // role does not allow is refused with AccessDenied, whichever window or command makes it.
    Session &session() { return m_session; }
    const Session &session() const { return m_session; }

private:
    void installWriteChecks();
    void rejudgeCorrectedValues();

    Database m_database;
    ChangeHistory m_history;
    ItemCorrectionLog m_itemChanges; // the history of the result items, withdrawing a review they change
    Session m_session;
    Dataset m_caseRecords;  // ADOQuery1: case records, table x
    Dataset m_resultSets;   // ADOQuery2: result sets, table shuju
    Dataset m_resultItems;  // ADOQuery3: result items, table bl_suju
    Dataset m_settings;     // ADOQuery4: the settings row, table reportname
    Dataset m_users;        // ADOQuery5: users, table mima
    Dataset m_ranges;       // ADO_mb: reference ranges, table mb, in catalogue order
};

} // namespace cbc
