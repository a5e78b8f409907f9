/*
 * Stores control runs and the corrective actions that answer their rejections. store judges a new
 * run against the runs of every level of its lot number from the last kDaysJudgedBefore days, then
 * inserts it with the rules it broke. A run stays an open rejection while it is out of control and
 * its action column is empty. recordCorrectiveAction fills that column for all open runs at once
 * and logs each write in the change history. Readers go through read, which joins each run to its
 * lot and then loads the run's numeric values.
 */
#include "records/controlruns.h"

#include "analyzer/flagging.h"
#include "common/error.h"
#include "db/schema.h"
#include "db/tables.h"
#include "records/changehistory.h"
#include "records/controllots.h"
#include "records/database.h"
#include "records/session.h"

#include <QSqlRecord>

using namespace Qt::StringLiterals;

namespace cbc {

namespace {

namespace Lot = tables::ControlLot;
namespace Run = tables::ControlRun;
namespace Item = tables::ResultItem;
namespace Fix = tables::CorrectiveAction;

// How far back the rules look for the runs before a new one: 10-x needs at most ten results a level.
constexpr int kDaysJudgedBefore = 60;

// The fields are zero-padded with the largest unit first, so stored times sort as text in time
// order; the ORDER BY in read and the day bounds of runsOf rely on that.
const QString kTimeFormat = u"yyyy-MM-dd HH:mm:ss"_s;

QString q(const QString &name)
{
    return Schema::quote(name);
}

// The whole row of table with that id, or an empty record when no row has it; this is the before
// and after image the change history records.
QSqlRecord rowOf(const QSqlDatabase &db, const QString &table, qint64 key)
{
    QSqlQuery query = execSql(db, u"SELECT * FROM %1 WHERE %2 = :key"_s.arg(q(table), q(u"id"_s)), {{u":key"_s, key}});
    return nextRow(query) ? query.record() : QSqlRecord();
}

// The values of the items of a result set, by trimmed code; a value that is no number is left out.
QHash<QString, double> valuesOf(const QSqlDatabase &db, qint64 resultSetId)
{
    QSqlQuery items = execSql(db, u"SELECT %1, %2 FROM %3 WHERE %4 = :hao"_s.arg(q(Item::code), q(Item::value),
                                                                                   q(Item::table), q(Item::resultSet)),
                              {{u":hao"_s, QString::number(resultSetId)}});
    QHash<QString, double> values;
    // When two items share a trimmed code, the later one replaces the earlier in the hash.
    while (nextRow(items))
        if (const std::optional<double> value = toNumber(items.value(1).toString()))
            values.insert(items.value(0).toString().trimmed(), *value);
    return values;
}

// Only the date, compared as text with stored times, so every time of that day sorts at or above
// it.
QString dayStart(const QDate &day)
{
    return day.toString(u"yyyy-MM-dd"_s);
}

// The first moment after the day: every time of the day sorts below the next day's date.
QString dayEnd(const QDate &day)
{
    return dayStart(day.addDays(1));
}

} // namespace

ControlRunRepository::ControlRunRepository(Database &db)
    : m_db(db)
{
}

// where is pasted after the join and must name columns through the aliases r and l; runs with
// equal times are ordered by id.
QList<ControlRun> ControlRunRepository::read(const QString &where, const SqlBindings &bindings) const
{
    const QSqlDatabase db = m_db.handle();
    QSqlQuery rows = execSql(
        db, u"SELECT r.%1, r.%2, l.%3, r.%4, r.%5, r.%6, r.%7, r.%8, r.%9 FROM %10 r JOIN %11 l ON l.%12 = r.%2 %13 "
            "ORDER BY r.%5, r.%1"_s.arg(q(Run::key), q(Run::lot), q(Lot::level), q(Run::resultSet), q(Run::receivedAt),
                                        q(Run::storedBy), q(Run::rules), q(Run::outOfControl), q(Run::action))
            .arg(q(Run::table), q(Lot::table), q(Lot::key), where),
        bindings);
    QList<ControlRun> runs;
    while (nextRow(rows)) {
        ControlRun run;
        run.id = rows.value(0).toLongLong();
        run.lotId = rows.value(1).toLongLong();
        run.level = rows.value(2).toString();
        run.resultSetId = rows.value(3).toLongLong();
        run.receivedAt = QDateTime::fromString(rows.value(4).toString(), kTimeFormat);
        run.storedBy = rows.value(5).toString();
        run.rules = rows.value(6).toString();
        run.outOfControl = rows.value(7).toInt() != 0;
        // A run that no corrective action has answered holds NULL there, and ControlRun keeps 0
        // for it.
        run.actionId = rows.value(8).isNull() ? 0 : rows.value(8).toLongLong();
        runs.append(run);
    }
    // The row query is finished before valuesOf runs one more query per run on the same
    // connection.
    rows.finish();
    for (ControlRun &run : runs)
        run.values = valuesOf(db, run.resultSetId);
    return runs;
}

QList<ControlRun> ControlRunRepository::runsOf(const QString &lotNo, const QDate &from, const QDate &to) const
{
    // Example: with from and to both day D the bounds are receivedAt >= D and < D+1, which is
    // every run stored on D; the lot number is trimmed before it is compared.
    return read(u"WHERE l.%1 = :lot AND r.%2 >= :from AND r.%2 < :to"_s.arg(q(Lot::lot), q(Run::receivedAt)),
                {{u":lot"_s, lotNo.trimmed()}, {u":from"_s, dayStart(from)}, {u":to"_s, dayEnd(to)}});
}

QList<ControlRun> ControlRunRepository::firstRunsOf(qint64 lotId, int count) const
{
    // Reads every run of the lot in time order and keeps the first count; when count exceeds the
    // list, mid returns all of it.
    return read(u"WHERE r.%1 = :lot"_s.arg(q(Run::lot)), {{u":lot"_s, lotId}}).mid(0, count);
}

ControlRun ControlRunRepository::store(const ControlLot &lot, qint64 resultSetId, const QDateTime &at, const QString &user)
{
    QSqlDatabase db = m_db.handle();
    Transaction transaction(db);
    // The window ends on the new run's own day, so earlier runs of that day count too; the new run
    // is not stored yet and so is not among them.
    QList<ControlRun> runs = runsOf(lot.lot, at.date().addDays(-kDaysJudgedBefore), at.date());
    ControlRun run;
    run.lotId = lot.id;
    run.level = lot.level;
    run.resultSetId = resultSetId;
    // Milliseconds are dropped so the value kept in run equals what kTimeFormat stores and reads
    // back.
    run.receivedAt = QDateTime(at.date(), QTime(at.time().hour(), at.time().minute(), at.time().second()));
    run.storedBy = user;
    run.values = valuesOf(db, resultSetId);
    // Appended last, so it is the newest run that judgeNewestRun evaluates; its id is still 0 at
    // this point.
    runs.append(run);
    // The targets of every level of the lot number are passed, because the runs span all levels.
    const RunJudgement judgement = judgeNewestRun(runs, ControlLotRepository(m_db).lotsNumbered(lot.lot));
    run.rules = judgement.rules;
    run.outOfControl = judgement.outOfControl;
    run.id = execSqlReturning(db, u"INSERT INTO %1 (%2, %3, %4, %5, %6, %7) VALUES (:lot, :set, :at, :by, :rules, :out) RETURNING %8"_s.arg(
                                      q(Run::table), q(Run::lot), q(Run::resultSet), q(Run::receivedAt), q(Run::storedBy),
                                      q(Run::rules), q(Run::outOfControl), q(Run::key)),
                              {{u":lot"_s, lot.id},
                               {u":set"_s, resultSetId},
                               {u":at"_s, run.receivedAt.toString(kTimeFormat)},
                               {u":by"_s, user},
                               {u":rules"_s, run.rules},
                               {u":out"_s, run.outOfControl ? 1 : 0}})
                 .toLongLong();
    transaction.commit();
    return run;
}

QList<ControlRun> ControlRunRepository::openRejections() const
{
    return read(u"WHERE r.%1 = 1 AND r.%2 IS NULL"_s.arg(q(Run::outOfControl), q(Run::action)), {});
}

bool ControlRunRepository::rejectionStands() const
{
    QSqlQuery query = execSql(m_db.handle(), u"SELECT COUNT(*) FROM %1 WHERE %2 = 1 AND %3 IS NULL"_s.arg(
                                                 q(Run::table), q(Run::outOfControl), q(Run::action)));
    return nextRow(query) && query.value(0).toLongLong() > 0;
}

CorrectiveAction ControlRunRepository::recordCorrectiveAction(const QString &text, const Session &session,
                                                              const ChangeHistory &history, const QDateTime &at)
{
    // The role is checked before the text or the database is looked at.
    session.require(Action::ManageQualityControl, Fix::table);
    const QString action = text.trimmed();
    if (action.isEmpty())
        throw Error(u"请填写纠正措施"_s);
    QSqlDatabase db = m_db.handle();
    Transaction transaction(db);
    const QList<ControlRun> open = openRejections();
    // No corrective action is stored unless at least one run is waiting for it.
    if (open.isEmpty())
        throw Error(u"当前没有失控的质控，无需记录纠正措施"_s);
    // When no user is signed in, the history's user name is recorded instead.
    const QString user = session.user() ? session.user()->name : history.user();
    CorrectiveAction recorded{0, at.toString(kTimeFormat), user, action};
    recorded.id = execSqlReturning(db, u"INSERT INTO %1 (%2, %3, %4) VALUES (:at, :user, :text) RETURNING %5"_s.arg(
                                           q(Fix::table), q(Fix::takenAt), q(Fix::user), q(Fix::text), q(Fix::key)),
                                   {{u":at"_s, recorded.takenAt}, {u":user"_s, user}, {u":text"_s, action}})
                      .toLongLong();
    // The row is re-read after the insert so the history gets it as the database stored it.
    history.recordInsert(Fix::table, Fix::key, rowOf(db, Fix::table, recorded.id));
    // Each run is updated on its own, so each gets its own before and after images in the history.
    for (const ControlRun &run : open) {
        const QSqlRecord before = rowOf(db, Run::table, run.id);
        execSql(db, u"UPDATE %1 SET %2 = :action WHERE %3 = :id"_s.arg(q(Run::table), q(Run::action), q(Run::key)),
                {{u":action"_s, recorded.id}, {u":id"_s, run.id}});
        history.recordUpdate(Run::table, Run::key, before, rowOf(db, Run::table, run.id));
    }
    // The commit comes only after the action, every run update and their history entries have been
    // written.
    transaction.commit();
    return recorded;
}

QList<CorrectiveAction> ControlRunRepository::correctiveActions() const
{
    QSqlQuery rows = execSql(m_db.handle(), u"SELECT %1, %2, %3, %4 FROM %5 ORDER BY %1"_s.arg(
                                                q(Fix::key), q(Fix::takenAt), q(Fix::user), q(Fix::text), q(Fix::table)));
    QList<CorrectiveAction> actions;
    while (nextRow(rows))
        actions.append({rows.value(0).toLongLong(), rows.value(1).toString(), rows.value(2).toString(),
                        rows.value(3).toString()});
    return actions;
}

} // namespace cbc
