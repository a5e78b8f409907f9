#pragma once

#include "qc/controllot.h"

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

namespace cbc {

class ChangeHistory;
class Database;
class Session;

// Control lots and their targets, read by key and written in one transaction with their history.
// Every call throws cbc::Error with the database's text; a write the session's role does not allow
// throws AccessDenied (管理员 and 审核 manage control lots).
class ControlLotRepository
{
public:
    explicit ControlLotRepository(Database &db);

    // Every lot with its targets, by lot number and level.
    QList<ControlLot> lots() const;
    std::optional<ControlLot> lot(qint64 id) const;
    // The lots of one lot number (its levels).
    QList<ControlLot> lotsNumbered(const QString &lotNo) const;
    // The lot whose sample number the analyzer sent (compared trimmed) and that may be used on day; when
    // only expired lots carry it, the newest of them is in expired.
    struct SampleLot
    {
        std::optional<ControlLot> usable;
        std::optional<ControlLot> expired;
    };
    SampleLot lotOfSample(const QString &sampleNo, const QDate &day) const;

    // Stores the lots of a lot sheet, all or none: a lot already stored (same lot number and level)
    // takes the sheet's sample number, expiry and targets. Refused when a sample number is that of
    // another lot still in use on day. Returns how many lots were new.
    int importLots(const QList<ControlLot> &sheet, const Session &session, const ChangeHistory &history,
                   const QDate &day = QDate::currentDate());

    // Replaces the targets of a lot (typed from the manufacturer's sheet, or taken from its runs).
    void setTargets(qint64 lotId, const QList<ControlTarget> &targets, const Session &session,
                    const ChangeHistory &history);

    // The 管理员's choice: the lot's targets from its own first kRunsForTarget runs, the mean and SD of
    // each parameter. Refused until the lot has that many runs. Returns the targets stored.
    QList<ControlTarget> takeTargetsFromFirstRuns(qint64 lotId, const Session &session, const ChangeHistory &history);

private:
    Database &m_db;
};

} // namespace cbc
