#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

namespace cbc {

class ChangeHistory;
class Database;

// What the result-set list shows of a result set with critical values (column critical).
QString criticalWaitingText(); // "未通知"
QString criticalToldText();    // "已通知"

// Whether a result set holds critical values and who was told of them.
struct CriticalNotice
{
    bool hasCriticalValues = false;
    QString toldTo; // the person told (a doctor, a ward); empty until acknowledged
    QString toldAt; // "yyyy-MM-dd HH:mm:ss", local time
    QString toldBy; // the user who told them

    bool acknowledged() const { return !toldTo.isEmpty(); }
    bool waiting() const { return hasCriticalValues && !acknowledged(); }
};

// The acknowledgement of critical values (flags "↑↑", "↓↓"). Every call throws cbc::Error with the
// database's text; the write is one transaction with its change history.
class CriticalValueRepository
{
public:
    explicit CriticalValueRepository(Database &db);

    // Nothing when the result set is gone.
    std::optional<CriticalNotice> noticeOf(qint64 resultSetId) const;

    // Records that toldTo was told, now, by the user the history names (危急值已通知). Refused when the
    // name is empty, the result set is gone, holds no critical value or was acknowledged already.
    CriticalNotice acknowledge(qint64 resultSetId, const QString &toldTo, const ChangeHistory &history,
                               const QDateTime &at = QDateTime::currentDateTime());

private:
    Database &m_db;
};

} // namespace cbc
