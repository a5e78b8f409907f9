/*
 * Stores control lots and their per-parameter targets of code, mean and SD. Each write is
 * permission-checked through the session, runs in a transaction and is traced in the change
 * history. readLots is the single reader: it loads the lot rows, finishes that query, then loads
 * each lot's targets in key order. importLots, setTargets and takeTargetsFromFirstRuns all end in
 * replaceTargets, which records and deletes a lot's old targets before inserting and recording the
 * new ones. lotOfSample separates a lot usable on a given day from the latest expired one.
 */
#include "records/controllots.h"

#include "common/error.h"
#include "db/schema.h"
#include "db/sqlexec.h"
#include "db/tables.h"
#include "records/changehistory.h"
#include "records/controlruns.h"
#include "records/database.h"
#include "records/session.h"

#include <QSqlRecord>

using namespace Qt::StringLiterals;

namespace cbc {

namespace {

namespace Lot = tables::ControlLot;
namespace Target = tables::ControlTarget;

QString q(const QString &name)
{
    return Schema::quote(name);
}

QString number(double value)
{
    return QString::number(value, 'g', 15);
}

QString dayText(const QDate &day)
{
    return day.toString(u"yyyy-MM-dd"_s);
}

QSqlRecord rowOf(const QSqlDatabase &db, const QString &table, qint64 key)
{
    // An empty record comes back when no row matches, and setTargets relies on that emptiness to
    // reject an unknown lot.
    QSqlQuery query = execSql(db, u"SELECT * FROM %1 WHERE %2 = :key"_s.arg(q(table), q(u"id"_s)), {{u":key"_s, key}});
    return nextRow(query) ? query.record() : QSqlRecord();
}

QList<ControlLot> readLots(const QSqlDatabase &db, const QString &where, const SqlBindings &bindings)
{
    // where is either empty or a WHERE clause from a caller. Lots come ordered by lot number, then
    // by level.
    QSqlQuery rows = execSql(db, u"SELECT %1, %2, %3, %4, %5, %6 FROM %7 %8 ORDER BY %3, %4"_s.arg(
                                     q(Lot::key), q(Lot::name), q(Lot::lot), q(Lot::level), q(Lot::sampleNo),
                                     q(Lot::expiry), q(Lot::table), where),
                             bindings);
    QList<ControlLot> lots;
    while (nextRow(rows))
        lots.append({rows.value(0).toLongLong(), rows.value(1).toString(), rows.value(2).toString(),
                     rows.value(3).toString(), rows.value(4).toString(),
                     QDate::fromString(rows.value(5).toString(), u"yyyy-MM-dd"_s), {}});
    // The lot query is finished before the per-lot target queries run on the same connection.
    rows.finish();
    for (ControlLot &lot : lots) {
        QSqlQuery targets = execSql(db, u"SELECT %1, %2, %3 FROM %4 WHERE %5 = :lot ORDER BY %6"_s.arg(
                                            q(Target::code), q(Target::mean), q(Target::sd), q(Target::table),
                                            q(Target::lot), q(Target::key)),
                                    {{u":lot"_s, lot.id}});
        while (nextRow(targets))
            lot.targets.append({targets.value(0).toString(), targets.value(1).toString().toDouble(),
                                targets.value(2).toString().toDouble()});
    }
    return lots;
}

void insertTargets(QSqlDatabase &db, qint64 lotId, const QList<ControlTarget> &targets, const ChangeHistory &history)
{
    for (const ControlTarget &target : targets) {
        // RETURNING gives the new target's key, so the inserted row can be read back whole for the
        // history.
        const qint64 key = execSqlReturning(db, u"INSERT INTO %1 (%2, %3, %4, %5) VALUES (:lot, :code, :mean, :sd) RETURNING %6"_s.arg(
                                                    q(Target::table), q(Target::lot), q(Target::code), q(Target::mean),
                                                    q(Target::sd), q(Target::key)),
                                            {{u":lot"_s, lotId},
                                             {u":code"_s, target.code},
                                             {u":mean"_s, number(target.mean)},
                                             {u":sd"_s, number(target.sd)}})
                               .toLongLong();
        history.recordInsert(Target::table, Target::key, rowOf(db, Target::table, key));
    }
}

void replaceTargets(QSqlDatabase &db, qint64 lotId, const QList<ControlTarget> &targets, const ChangeHistory &history)
{
    // The history is written first, while the old rows still exist. The lot id is passed as text
    // for the field comparison.
    history.recordDeletionOfRowsWhere(Target::table, Target::key, Target::lot, QString::number(lotId));
    execSql(db, u"DELETE FROM %1 WHERE %2 = :lot"_s.arg(q(Target::table), q(Target::lot)), {{u":lot"_s, lotId}});
    insertTargets(db, lotId, targets, history);
}

void requireTargetsUsable(const QList<ControlTarget> &targets)
{
    for (const ControlTarget &target : targets)
        if (!(target.sd > 0))
            throw Error(u"参数 %1 的标准差必须大于 0"_s.arg(target.code.trimmed()));
}

} // namespace

ControlLotRepository::ControlLotRepository(Database &db)
    : m_db(db)
{
}

QList<ControlLot> ControlLotRepository::lots() const
{
    return readLots(m_db.handle(), {}, {});
}

std::optional<ControlLot> ControlLotRepository::lot(qint64 id) const
{
    const QList<ControlLot> found = readLots(m_db.handle(), u"WHERE %1 = :id"_s.arg(q(Lot::key)), {{u":id"_s, id}});
    return found.isEmpty() ? std::nullopt : std::optional(found.first());
}

QList<ControlLot> ControlLotRepository::lotsNumbered(const QString &lotNo) const
{
    return readLots(m_db.handle(), u"WHERE %1 = :lot"_s.arg(q(Lot::lot)), {{u":lot"_s, lotNo.trimmed()}});
}

ControlLotRepository::SampleLot ControlLotRepository::lotOfSample(const QString &sampleNo, const QDate &day) const
{
    SampleLot found;
    const QString trimmed = sampleNo.trimmed();
    // A blank sample number matches no lot, and both members of the result stay empty.
    if (trimmed.isEmpty())
        return found;
    for (const ControlLot &lot :
         readLots(m_db.handle(), u"WHERE %1 = :sample"_s.arg(q(Lot::sampleNo)), {{u":sample"_s, trimmed}})) {
        // If several unexpired lots share the sample, the last one in lot and level order wins.
        // Among expired lots, the one with the later expiry is kept.
        if (!lot.expiredOn(day))
            found.usable = lot;
        else if (!found.expired || found.expired->expiry < lot.expiry)
            found.expired = lot;
    }
    return found;
}

int ControlLotRepository::importLots(const QList<ControlLot> &sheet, const Session &session,
                                     const ChangeHistory &history, const QDate &day)
{
    // Permission is checked before the transaction starts or anything is read.
    session.require(Action::ManageQualityControl, Lot::table);
    QSqlDatabase db = m_db.handle();
    // All lots of the sheet commit together. An error on any lot leaves the earlier lots' writes
    // uncommitted.
    Transaction transaction(db);
    int added = 0;
    for (const ControlLot &lot : sheet) {
        // Each lot's SDs are checked inside the loop, so a bad SD on a later lot stops the import
        // before commit.
        requireTargetsUsable(lot.targets);
        // A sample number may be shared only with the same lot and level, or with another lot that
        // has expired on day.
        for (const ControlLot &other : readLots(db, u"WHERE %1 = :sample"_s.arg(q(Lot::sampleNo)), {{u":sample"_s, lot.sampleNo}}))
            if ((other.lot != lot.lot || other.level != lot.level) && !other.expiredOn(day))
                throw Error(u"样本号 %1 已用于质控品 %2（水平 %3，有效期至 %4）"_s.arg(
                    lot.sampleNo, other.lot, other.level, dayText(other.expiry)));
        // Lot number plus level identifies a stored lot. A match is updated; otherwise a new lot
        // is inserted.
        const QList<ControlLot> stored = readLots(db, u"WHERE %1 = :lot AND %2 = :level"_s.arg(q(Lot::lot), q(Lot::level)),
                                                  {{u":lot"_s, lot.lot}, {u":level"_s, lot.level}});
        qint64 key = 0;
        if (stored.isEmpty()) {
            // An empty name falls back to the lot number.
            key = execSqlReturning(db, u"INSERT INTO %1 (%2, %3, %4, %5, %6) VALUES (:name, :lot, :level, :sample, :expiry) RETURNING %7"_s.arg(
                                           q(Lot::table), q(Lot::name), q(Lot::lot), q(Lot::level), q(Lot::sampleNo),
                                           q(Lot::expiry), q(Lot::key)),
                                   {{u":name"_s, lot.name.isEmpty() ? lot.lot : lot.name},
                                    {u":lot"_s, lot.lot},
                                    {u":level"_s, lot.level},
                                    {u":sample"_s, lot.sampleNo},
                                    {u":expiry"_s, dayText(lot.expiry)}})
                      .toLongLong();
            history.recordInsert(Lot::table, Lot::key, rowOf(db, Lot::table, key));
            ++added;
        } else {
            key = stored.first().id;
            const QSqlRecord before = rowOf(db, Lot::table, key);
            // Only the sample number and expiry are updated; the stored name stays as it was.
            execSql(db, u"UPDATE %1 SET %2 = :sample, %3 = :expiry WHERE %4 = :id"_s.arg(q(Lot::table), q(Lot::sampleNo),
                                                                                       q(Lot::expiry), q(Lot::key)),
                    {{u":sample"_s, lot.sampleNo}, {u":expiry"_s, dayText(lot.expiry)}, {u":id"_s, key}});
            history.recordUpdate(Lot::table, Lot::key, before, rowOf(db, Lot::table, key));
        }
        // Targets are replaced for new and existing lots alike, so the sheet's list becomes the
        // lot's whole target set.
        replaceTargets(db, key, lot.targets, history);
    }
    transaction.commit();
    // Only inserted lots are counted; updated lots are not.
    return added;
}

QList<ControlTarget> ControlLotRepository::takeTargetsFromFirstRuns(qint64 lotId, const Session &session,
                                                                   const ChangeHistory &history)
{
    session.require(Action::TakeTargetsFromRuns, Lot::table, QString::number(lotId));
    const QList<ControlRun> runs = ControlRunRepository(m_db).firstRunsOf(lotId, kRunsForTarget);
    // Fewer than kRunsForTarget runs throws before anything is written.
    if (runs.size() < kRunsForTarget)
        throw Error(u"质控品只有 %1 次结果，需要 %2 次才能定靶"_s.arg(runs.size()).arg(kRunsForTarget));
    const QList<ControlTarget> targets = targetsFromRuns(runs);
    // A run set that yields no target is also an error.
    if (targets.isEmpty())
        throw Error(u"质控品的前 %1 次结果中没有可定靶的参数"_s.arg(kRunsForTarget));
    // setTargets checks ManageQualityControl and the SD rule again in its own transaction, so the
    // session needs that action as well as TakeTargetsFromRuns.
    setTargets(lotId, targets, session, history);
    return targets;
}

void ControlLotRepository::setTargets(qint64 lotId, const QList<ControlTarget> &targets, const Session &session,
                                      const ChangeHistory &history)
{
    session.require(Action::ManageQualityControl, Lot::table, QString::number(lotId));
    requireTargetsUsable(targets);
    QSqlDatabase db = m_db.handle();
    Transaction transaction(db);
    // The existence check runs inside the transaction, just before the replacement.
    if (rowOf(db, Lot::table, lotId).isEmpty())
        throw Error(u"质控品 %1 不存在"_s.arg(lotId));
    replaceTargets(db, lotId, targets, history);
    transaction.commit();
}

} // namespace cbc
