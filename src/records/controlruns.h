#pragma once

#include "db/sqlexec.h"
#include "qc/controlseries.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

namespace cbc {

class ChangeHistory;
class Database;
class Session;

// A corrective action recorded after a control rejection.
struct CorrectiveAction
{
    qint64 id = 0;
    QString takenAt; // "yyyy-MM-dd HH:mm:ss", local time
    QString user;
    QString text;
};

// The runs of the control lots and the corrective actions that answer their rejections. Every call
// throws cbc::Error with the database's text.
class ControlRunRepository
{
public:
    explicit ControlRunRepository(Database &db);

    // The runs of every level of lot number lotNo received from `from` to `to` (both days included),
    // oldest first, with their values.
    QList<ControlRun> runsOf(const QString &lotNo, const QDate &from, const QDate &to) const;
    // The first `count` runs of one lot (one level), oldest first; fewer when it has fewer.
    QList<ControlRun> firstRunsOf(qint64 lotId, int count) const;

    // Stores the completed result set resultSetId as a run of lot, judged by the Westgard rules with the
    // lot number's earlier runs: part of the caller's transaction. Returns the run as stored.
    ControlRun store(const ControlLot &lot, qint64 resultSetId, const QDateTime &at, const QString &user);

    // The runs out of control that no corrective action has answered yet, oldest first.
    QList<ControlRun> openRejections() const;
    bool rejectionStands() const;

    // Records the corrective action, by the signed-in user, now: it answers every open rejection.
    // Refused (AccessDenied) unless the role may manage quality control, and when the text is empty or
    // no rejection stands.
    CorrectiveAction recordCorrectiveAction(const QString &text, const Session &session, const ChangeHistory &history,
                                            const QDateTime &at = QDateTime::currentDateTime());
    QList<CorrectiveAction> correctiveActions() const;

private:
    QList<ControlRun> read(const QString &where, const SqlBindings &bindings) const;

    Database &m_db;
};

} // namespace cbc
