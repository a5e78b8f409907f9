#pragma once

#include "db/connection.h"
#include "db/schema.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <memory>

namespace cbc {

class DatabaseUseLock;

// The records' database, open: the connection, brought up to the current schema, and on the embedded
// file the shared hold that keeps a restore from replacing it meanwhile. The repositories and the
// datasets work on it. Opening throws cbc::Error with the database's own text.
class Database
{
public:
    explicit Database(const ConnectionSpec &spec);
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // Creates a new database (schema, the reference ranges, the settings row). Refuses an existing one.
    static void create(const ConnectionSpec &spec, const QList<RangeRow> &ranges);

    const QString &connectionName() const { return m_connectionName; }
    QSqlDatabase handle() const;
    const ConnectionSpec &spec() const { return m_spec; }
    // A PostgreSQL server shared by several workstations, rather than the embedded file.
    bool onServer() const { return m_spec.kind == ConnectionSpec::Kind::Postgres; }

private:
    ConnectionSpec m_spec;
    // Declared first, so that it is taken before the connection opens.
    std::unique_ptr<DatabaseUseLock> m_useLock;
    QString m_connectionName;
};

} // namespace cbc
