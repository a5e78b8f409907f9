/*
 * Reads and writes the workstation's settings row through the shared SQL helpers. Reads map a
 * whole row into SettingsRow by column name. The write checks the session's right first; then,
 * inside one transaction, it reads the row, updates every field, reads the row back and hands both
 * images to the change log, so the update and its history commit or roll back together.
 */
#include "records/settingsrow.h"

#include "common/error.h"
#include "db/rowchanges.h"
#include "db/schema.h"
#include "db/sqlexec.h"
#include "db/tables.h"
#include "records/database.h"
#include "records/session.h"

#include <QSqlRecord>

using namespace Qt::StringLiterals;

namespace cbc {

namespace {

namespace Settings = tables::Settings;

QString quoted(const QString &name)
{
    return Schema::quote(name);
}

SettingsRow settingsFrom(const QSqlRecord &row)
{
    // Fields are taken by name, so SELECT * maps correctly whatever the column order or any extra
    // columns.
    return {row.value(Settings::key).toLongLong(),        row.value(Settings::hospital).toString(),
            row.value(Settings::title).toString(),        row.value(Settings::logo).toByteArray(),
            row.value(Settings::serialPort).toString(),   row.value(Settings::markerPrefix).toString(),
            row.value(Settings::backupFolder).toString()};
}

// The whole stored row of key, empty when there is none.
QSqlRecord storedRow(QSqlDatabase db, qint64 key)
{
    // Serves both the read by key and the before and after images of the write.
    QSqlQuery query = execSql(db, u"SELECT * FROM %1 WHERE %2 = :key"_s.arg(quoted(Settings::table), quoted(Settings::key)),
                              {{u":key"_s, key}});
    return nextRow(query) ? query.record() : QSqlRecord();
}

} // namespace

SettingsRepository::SettingsRepository(Database &db)
    : m_db(db)
{
}

std::optional<SettingsRow> SettingsRepository::read() const
{
    // Ordering by key makes the lowest key win when several rows exist; only that first row is
    // read.
    QSqlQuery query = execSql(m_db.handle(), u"SELECT * FROM %1 ORDER BY %2"_s.arg(quoted(Settings::table), quoted(Settings::key)));
    if (!nextRow(query))
        return std::nullopt;
    return settingsFrom(query.record());
}

std::optional<SettingsRow> SettingsRepository::read(qint64 key) const
{
    const QSqlRecord row = storedRow(m_db.handle(), key);
    if (row.isEmpty())
        return std::nullopt;
    return settingsFrom(row);
}

void SettingsRepository::write(const SettingsRow &row, const Session &session, const RowChangeLog &history)
{
    // Checked before the transaction opens, so a refusal leaves nothing to roll back;
    // Session::require also writes the refusal to the history before rethrowing.
    session.require(Action::ChangeSettings, Settings::table, QString::number(row.key));
    QSqlDatabase db = m_db.handle();
    Transaction transaction(db);
    // Read inside the transaction so the before image is exactly what the update replaces.
    const QSqlRecord before = storedRow(db, row.key);
    if (before.isEmpty())
        throw Error(u"没有找到设置记录（%1 = %2）"_s.arg(Settings::key).arg(row.key));
    // A picture left empty is stored as none, as the settings dialog stores a cleared one.
    const QVariant logo = row.logo.isEmpty() ? QVariant(QMetaType::fromType<QByteArray>()) : QVariant(row.logo);
    execSql(db,
            u"UPDATE %1 SET %2 = :hospital, %3 = :title, %4 = :logo, %5 = :port, %6 = :prefix, %7 = :folder WHERE %8 = :key"_s
                .arg(quoted(Settings::table), quoted(Settings::hospital), quoted(Settings::title), quoted(Settings::logo),
                     quoted(Settings::serialPort), quoted(Settings::markerPrefix), quoted(Settings::backupFolder),
                     quoted(Settings::key)),
            {{u":hospital"_s, row.hospital},
             {u":title"_s, row.title},
             {u":logo"_s, logo},
             {u":port"_s, row.serialPort},
             {u":prefix"_s, row.markerPrefix},
             {u":folder"_s, row.backupFolder},
             {u":key"_s, row.key}});
    // The after image is read back from the database rather than built from row, so the history
    // shows what was actually stored.
    history.recordUpdate(Settings::table, Settings::key, before, storedRow(db, row.key));
    // Leaving without commit, as on any throw above, lets the Transaction destructor roll back the
    // update.
    transaction.commit();
}

StoredRow SettingsRepository::readAllColumns() const
{
    namespace Settings = tables::Settings;
    QSqlQuery query = execSql(m_db.handle(), u"SELECT * FROM %1 ORDER BY %2"_s.arg(Schema::quote(Settings::table),
                                                                                   Schema::quote(Settings::key)));
    // Same first-by-key choice as read(), keeping every column.
    return nextRow(query) ? storedRowOf(query) : StoredRow();
}

} // namespace cbc
