/*
 * Keeps the queue of outgoing HL7 result messages in the outbox table, and the HL7 delivery
 * settings in the settings row. queueRelease works in one transaction: it gathers the message
 * content from the result set, its case record, the settings and the item history, then inserts a
 * placeholder row to get a key. It then writes the control id and the message built with it. The
 * first release of a set stamps its release time and is sent with status F; any later release is a
 * correction with status C. nextWaiting hands out waiting messages in key order. markDelivered
 * removes a message, markRefused and noteFailedAttempt record a failure, and resend puts a refused
 * message back to waiting.
 */
#include "records/outbox.h"

#include "db/schema.h"
#include "db/sqlexec.h"
#include "db/tables.h"
#include "hl7/resultmessage.h"
#include "records/caserecords.h"
#include "records/changehistory.h"
#include "records/database.h"
#include "records/resultsets.h"
#include "records/settingsrow.h"

#include <QSqlQuery>
#include <QSqlRecord>

using namespace Qt::StringLiterals;

namespace cbc {

namespace {

namespace Box = tables::Outbox;
namespace Set = tables::ResultSet;
namespace Item = tables::ResultItem;
namespace Case = tables::CaseRecord;

QString q(const QString &name)
{
    return Schema::quote(name);
}

// These are the two texts the state column holds; when read back, anything but kRefused counts as
// waiting.
const QString kWaiting = u"waiting"_s;
const QString kRefused = u"refused"_s;

QString columns()
{
    // The names are listed in a fixed order, the order in which messageOf reads them by name.
    QStringList names;
    for (const QString &name : {Box::key, Box::controlId, Box::resultSet, Box::status, Box::message, Box::state,
                                Box::createdAt, Box::attempts, Box::reason})
        names << q(name);
    return names.join(u", "_s);
}

OutboxMessage messageOf(const QSqlQuery &query)
{
    const QSqlRecord row = query.record();
    OutboxMessage m;
    m.id = row.value(Box::key).toLongLong();
    m.controlId = row.value(Box::controlId).toString();
    // The result set key is stored as text; text that is not a number gives 0.
    m.resultSetId = row.value(Box::resultSet).toString().toLongLong();
    m.status = row.value(Box::status).toString();
    // The message is stored as text and handed out as UTF-8 bytes.
    m.message = row.value(Box::message).toString().toUtf8();
    m.state = row.value(Box::state).toString() == kRefused ? OutboxMessage::State::Refused : OutboxMessage::State::Waiting;
    m.createdAt = row.value(Box::createdAt).toString();
    m.attempts = row.value(Box::attempts).toInt();
    m.reason = row.value(Box::reason).toString();
    return m;
}

QList<OutboxMessage> select(const QSqlDatabase &db, const QString &where, const SqlBindings &bindings, const QString &tail = {})
{
    // where and tail are pasted in as given. An empty where selects every row, and tail adds
    // clauses such as "LIMIT 1" after the key order, which always applies.
    QSqlQuery query = execSql(db, u"SELECT %1 FROM %2 %3 ORDER BY %4 %5"_s.arg(columns(), q(Box::table), where, q(Box::key), tail),
                              bindings);
    QList<OutboxMessage> found;
    while (nextRow(query))
        found << messageOf(query);
    return found;
}

QString textOf(const StoredRow &row, const QString &column)
{
    return row.value(column).toString();
}

// What the message says of the result set, its case record and its items, read in the caller's
// transaction.
hl7::ResultMessage contentOf(Database &db, qint64 resultSetId)
{
    const std::optional<ResultSet> set = ResultSetRepository(db).resultSet(resultSetId);
    // A missing set throws before anything is built, so queueRelease never commits its
    // transaction.
    if (!set)
        throw Error(u"结果记录 %1 不存在"_s.arg(resultSetId));
    hl7::ResultMessage content;
    // With no settings row the hospital stays empty.
    if (const std::optional<SettingsRow> settings = SettingsRepository(db).read())
        content.hospital = settings->hospital;
    // The case record key is parsed from text. A missing record leaves the patient fields empty,
    // and the message is still built.
    if (const std::optional<StoredRow> record = CaseRecordRepository(db).row(set->recordNo.toLongLong())) {
        content.caseNumber = textOf(*record, Case::caseNumber);
        content.patientName = textOf(*record, Case::name);
        content.sex = textOf(*record, Case::sex);
        content.department = textOf(*record, Case::department);
        content.bed = textOf(*record, Case::bed);
        content.doctor = textOf(*record, Case::doctor);
    }
    content.sampleId = set->sampleId;
    content.analysedAt = set->date;
    const QList<StoredRow> items = ResultSetRepository(db).itemRows(resultSetId);
    QStringList keys;
    for (const StoredRow &item : items)
        keys << textOf(item, Item::key);
    // An item is sent as corrected when the history holds an earlier text of its value field.
    const auto corrected = ChangeHistory(db.connectionName()).originalValuesOfItems(keys);
    for (const StoredRow &item : items)
        content.items << hl7::OutgoingItem{textOf(item, Item::code), textOf(item, Item::name), textOf(item, Item::value),
                                           textOf(item, Item::unit), textOf(item, Item::range), textOf(item, Item::flag),
                                           corrected.value(textOf(item, Item::key)).contains(Item::value)};
    return content;
}

} // namespace

OutboxRepository::OutboxRepository(Database &db)
    : m_db(db)
{
}

bool OutboxRepository::releasesWithoutReview() const
{
    // Only the first settings row in key order counts; no row, or a 0 there, means false.
    QSqlQuery query = execSql(m_db.handle(), u"SELECT %1 FROM %2 ORDER BY %3"_s.arg(q(tables::Settings::sendUnreviewed),
                                                                                   q(tables::Settings::table),
                                                                                   q(tables::Settings::key)));
    return nextRow(query) && query.value(0).toInt() != 0;
}

QString DeliveryTarget::described() const
{
    // A folder takes precedence over host and port; host "lis" with port 2575 gives "lis:2575".
    if (!folder.isEmpty())
        return u"文件夹 %1"_s.arg(folder);
    return u"%1:%2"_s.arg(host).arg(port);
}

DeliverySettings OutboxRepository::deliverySettings() const
{
    namespace S = tables::Settings;
    QSqlQuery query = execSql(m_db.handle(), u"SELECT %1, %2, %3, %4 FROM %5 ORDER BY %6"_s.arg(
                                                 q(S::hl7Host), q(S::hl7Port), q(S::hl7Folder), q(S::sendUnreviewed),
                                                 q(S::table), q(S::key)));
    DeliverySettings settings;
    // With no settings row the defaults are returned.
    if (!nextRow(query))
        return settings;
    settings.target.host = query.value(0).toString().trimmed();
    settings.target.port = quint16(query.value(1).toUInt());
    settings.target.folder = query.value(2).toString().trimmed();
    settings.withoutReview = query.value(3).toInt() != 0;
    return settings;
}

void OutboxRepository::setDeliverySettings(const DeliverySettings &settings, Role role)
{
    namespace S = tables::Settings;
    // The right is checked before anything is written.
    requireRight(role, Action::ChangeSettings);
    // A null typed as a string, so a blank text is bound as a typed NULL.
    const QVariant none(QMetaType::fromType<QString>());
    // Blank or whitespace-only text is stored as NULL; any other text is stored trimmed.
    const auto textOrNull = [&none](const QString &text) { return text.trimmed().isEmpty() ? none : QVariant(text.trimmed()); };
    // The statement has no WHERE clause, so every settings row gets these values.
    execSql(m_db.handle(), u"UPDATE %1 SET %2 = :host, %3 = :port, %4 = :folder, %5 = :unreviewed"_s.arg(
                               q(S::table), q(S::hl7Host), q(S::hl7Port), q(S::hl7Folder), q(S::sendUnreviewed)),
            {{u":host"_s, textOrNull(settings.target.host)},
             {u":port"_s, settings.target.port ? QVariant(int(settings.target.port)) : QVariant(QMetaType::fromType<int>())},
             {u":folder"_s, textOrNull(settings.target.folder)},
             {u":unreviewed"_s, settings.withoutReview ? 1 : 0}});
}

bool OutboxRepository::wasReleased(qint64 resultSetId) const
{
    QSqlQuery query = execSql(m_db.handle(), u"SELECT %1 FROM %2 WHERE %3 = :id"_s.arg(q(Set::releasedAt), q(Set::table), q(Set::key)),
                              {{u":id"_s, resultSetId}});
    // A set counts as released once its release time is set; an unknown set gives false.
    return nextRow(query) && !query.value(0).isNull();
}

qint64 OutboxRepository::queueRelease(qint64 resultSetId, const QDateTime &at)
{
    QSqlDatabase db = m_db.handle();
    Transaction transaction(db);
    // This is decided inside the transaction and before the release time is written below, so only
    // the first queueing of a set is a first release.
    const bool correction = wasReleased(resultSetId);
    hl7::ResultMessage content = contentOf(m_db, resultSetId);
    content.createdAt = at;
    content.correction = correction;
    const QString created = at.toString(u"yyyy-MM-dd HH:mm:ss"_s);
    // F marks a first release and C a correction.
    const QString status = correction ? u"C"_s : u"F"_s;
    // RETURNING gives the new row's key, which the control id below needs.
    const qint64 id = execSqlReturning(db, u"INSERT INTO %1 (%2, %3, %4, %5, %6, %7) VALUES (:control, :set, :status, :message, :state, :at) RETURNING %8"_s.arg(
                                               q(Box::table), q(Box::controlId), q(Box::resultSet), q(Box::status),
                                               q(Box::message), q(Box::state), q(Box::createdAt), q(Box::key)),
                                           {{u":control"_s, u"-"_s}, {u":set"_s, QString::number(resultSetId)},
                                            {u":status"_s, status}, {u":message"_s, u"-"_s}, // both written below, once the key is known
                                            {u":state"_s, kWaiting}, {u":at"_s, created}})
                         .toLongLong();
    // The key alone could come back after a restore from an older backup; with the time it stays unique.
    content.controlId = u"%1-%2"_s.arg(id).arg(at.toString(u"yyyyMMddHHmmsszzz"_s));
    // The message is built only now, so it carries the control id: key 42 gives "42-" followed by
    // the 17 digits of yyyyMMddHHmmsszzz.
    execSql(db, u"UPDATE %1 SET %2 = :control, %3 = :message WHERE %4 = :id"_s.arg(q(Box::table), q(Box::controlId),
                                                                                 q(Box::message), q(Box::key)),
            {{u":control"_s, content.controlId},
             {u":message"_s, QString::fromUtf8(hl7::buildResultMessage(content))},
             {u":id"_s, id}});
    // The release time is written once, so every later queueing of this set stays a correction and
    // keeps the first time.
    if (!correction)
        execSql(db, u"UPDATE %1 SET %2 = :at WHERE %3 = :id"_s.arg(q(Set::table), q(Set::releasedAt), q(Set::key)),
                {{u":at"_s, created}, {u":id"_s, resultSetId}});
    transaction.commit();
    return id;
}

void OutboxRepository::queueCorrectionIfReleased(qint64 resultSetId)
{
    // A correction is queued only while unreviewed results are sent and the set has gone out
    // before. It uses queueRelease's default time.
    if (releasesWithoutReview() && wasReleased(resultSetId))
        queueRelease(resultSetId);
}

QList<OutboxMessage> OutboxRepository::all() const
{
    // An empty where returns every message, in key order.
    return select(m_db.handle(), QString(), {});
}

std::optional<OutboxMessage> OutboxRepository::message(qint64 id) const
{
    const QList<OutboxMessage> found = select(m_db.handle(), u"WHERE %1 = :id"_s.arg(q(Box::key)), {{u":id"_s, id}});
    if (found.isEmpty())
        return std::nullopt;
    return found.first();
}

std::optional<OutboxMessage> OutboxRepository::nextWaiting(qint64 after) const
{
    // after is exclusive, so after = 5 returns the waiting message with the smallest key above 5.
    // Refused messages are skipped.
    const QList<OutboxMessage> found = select(m_db.handle(), u"WHERE %1 = :state AND %2 > :after"_s.arg(q(Box::state), q(Box::key)),
                                              {{u":state"_s, kWaiting}, {u":after"_s, after}}, u"LIMIT 1"_s);
    if (found.isEmpty())
        return std::nullopt;
    return found.first();
}

OutboxCounts OutboxRepository::counts() const
{
    QSqlQuery query = execSql(m_db.handle(), u"SELECT %1, COUNT(*) FROM %2 GROUP BY %1"_s.arg(q(Box::state), q(Box::table)));
    OutboxCounts counts;
    while (nextRow(query))
        (query.value(0).toString() == kRefused ? counts.refused : counts.waiting) += query.value(1).toInt();
    return counts;
}

void OutboxRepository::markDelivered(qint64 id)
{
    // A delivered message is deleted, not kept in the table.
    execSql(m_db.handle(), u"DELETE FROM %1 WHERE %2 = :id"_s.arg(q(Box::table), q(Box::key)), {{u":id"_s, id}});
}

void OutboxRepository::markRefused(qint64 id, const QString &reason)
{
    // A refused message stays in the table with its reason until resend puts it back.
    execSql(m_db.handle(), u"UPDATE %1 SET %2 = :state, %3 = :reason WHERE %4 = :id"_s.arg(q(Box::table), q(Box::state),
                                                                                        q(Box::reason), q(Box::key)),
            {{u":state"_s, kRefused}, {u":reason"_s, reason}, {u":id"_s, id}});
}

void OutboxRepository::noteFailedAttempt(qint64 id, const QString &reason)
{
    // Only the count and the reason change; the state stays waiting, so nextWaiting offers the
    // message again.
    execSql(m_db.handle(), u"UPDATE %1 SET %2 = %2 + 1, %3 = :reason WHERE %4 = :id"_s.arg(q(Box::table), q(Box::attempts),
                                                                                        q(Box::reason), q(Box::key)),
            {{u":reason"_s, reason}, {u":id"_s, id}});
}

void OutboxRepository::resend(qint64 id, Role role)
{
    // Resending is an administrator's decision, checked here whoever asks.
    if (!mayDo(role, Action::ChangeSettings))
        throw AccessDenied(u"权限不足：只有管理员可以重新发送被拒的消息"_s);
    // Matching on the refused state as well as the key means a waiting message is left unchanged.
    // The attempts go back to 0 and the reason is cleared.
    const QSqlQuery update = execSql(m_db.handle(), u"UPDATE %1 SET %2 = :state, %3 = 0, %4 = NULL WHERE %5 = :id AND %2 = :refused"_s.arg(
                                                        q(Box::table), q(Box::state), q(Box::attempts), q(Box::reason), q(Box::key)),
                                     {{u":state"_s, kWaiting}, {u":refused"_s, kRefused}, {u":id"_s, id}});
    // An unknown key and a message that is not refused both leave 0 rows affected and throw.
    if (update.numRowsAffected() != 1)
        throw Error(u"发送队列中没有被拒的消息 %1"_s.arg(id));
}

} // namespace cbc
