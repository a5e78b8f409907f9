#pragma once

#include "db/sqlexec.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace cbc {

class Database;
class RowChangeLog;
class Session;

// The workstation's settings: the one row of its settings table.
struct SettingsRow
{
    qint64 key = 0;
    QString hospital;
    QString title;   // the report's title
    QByteArray logo; // the picture printed on the report, as stored (PNG or BMP bytes); empty for none
    QString serialPort;
    QString markerPrefix; // as stored; empty when none was ever set
    QString backupFolder; // the daily backup's second copy; empty for none
};

// Reads and writes the settings row as it is stored, whatever the settings dataset of the window
// holds unsaved.
class SettingsRepository
{
public:
    explicit SettingsRepository(Database &db);

    // The settings row; the first one by key should a database hold several. Nothing when none is stored.
    std::optional<SettingsRow> read() const;
    std::optional<SettingsRow> read(qint64 key) const;
    // The first row with every column, as a report template may print any of them; empty when none.
    StoredRow readAllColumns() const;

    // Stores every field of the row with row.key, in one transaction with the history of what changed.
    // Only an administrator changes the settings: anyone else is refused with AccessDenied. Throws
    // cbc::Error when no such row is stored.
    void write(const SettingsRow &row, const Session &session, const RowChangeLog &history);

private:
    Database &m_db;
};

} // namespace cbc
