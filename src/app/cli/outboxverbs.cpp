/*
 * Defines two verbs over the outbox of HL7 messages. outbox lists each message with its state and
 * the queue's tallies. With --retry it puts a refused message back after a user signs in with a
 * password read from standard input. send runs an OutboxSender in UntilDone mode inside a local
 * event loop that ends on its done signal, then prints what was delivered and refused beside the
 * queue counts. Its exit status separates success, refusals and an interrupted delivery.
 */
#include "app/cli/passwordprompt.h"
#include "app/cli/verb.h"
#include "app/cli/verbsupport.h"
#include "common/error.h"
#include "exchange/outboxsender.h"
#include "records/database.h"
#include "records/outbox.h"
#include "records/users.h"
#include "records/useraccounts.h"
#include "records/datastore.h"

#include <QEventLoop>
#include <QTextStream>

using namespace Qt::StringLiterals;

namespace cbc {

namespace {

QString stateText(const OutboxMessage &message)
{
    // Any state other than Refused is shown as waiting.
    return message.state == OutboxMessage::State::Refused ? u"被拒"_s : u"待发送"_s;
}

void addOutboxOptions(QCommandLineParser &parser)
{
    parser.addOption({u"retry"_s, u"再次发送一条被拒的消息（管理员，密码从标准输入读取）"_s, u"ID"_s});
    parser.addOption({u"user"_s, u"--retry 时管理员的登录名"_s, u"NAME"_s});
}

// Lists the messages waiting and refused; --retry puts a refused one back in the queue.
int runOutbox(const QCommandLineParser &parser, QTextStream &out)
{
    const DataFolder folder = dataFolderFrom(parser);
    DataStore store(connectionFrom(parser, folder));
    OutboxRepository outbox(store.db());
    if (parser.isSet(u"retry"_s)) {
        // The ID is parsed before the password is asked for.
        const qint64 id = keyOption(parser, u"retry"_s, u"请用 --retry ID 指定消息"_s);
        const QString user = parser.value(u"user"_s).trimmed();
        if (user.isEmpty())
            throw Error(u"请用 --user NAME 指定管理员"_s);
        if (!UserAccounts(store).checkLogin(user, readPassword(user)))
            throw Error(u"密码错误！"_s);
        const std::optional<Role> role = UserRepository(store.db()).roleOf(user);
        // A user with no stored role resends as a Technician.
        outbox.resend(id, role.value_or(Role::Technician));
        out << u"消息 %1 将再次发送\n"_s.arg(id);
        return 0;
    }
    const QList<OutboxMessage> messages = outbox.all();
    for (const OutboxMessage &m : messages)
        out << u"%1\t%2\t结果记录 %3\t%4\t%5\t%6\t%7\n"_s.arg(m.id).arg(m.controlId).arg(m.resultSetId).arg(m.status, stateText(m),
                                                                                                  m.createdAt, m.reason);
    const OutboxCounts counts = outbox.counts();
    out << u"待发送 %1，被拒 %2\n"_s.arg(counts.waiting).arg(counts.refused);
    return 0;
}

void addSendOptions(QCommandLineParser &parser)
{
    parser.addOption({u"to"_s, u"这一次发往 HOST:PORT，而不是设置中的接收方"_s, u"HOST:PORT"_s});
    parser.addOption({u"timeout"_s, u"等待应答的秒数（默认 10）"_s, u"SECONDS"_s});
}

DeliveryTarget targetFrom(const QString &text)
{
    // The last colon splits host from port, so a host containing colons keeps all but the final
    // one. A leading colon leaves colon at 0 and is refused.
    const qsizetype colon = text.lastIndexOf(u':');
    bool ok = false;
    // For example, host:2575 gives port 2575, while host:0, host:70000 or a text with no colon are
    // rejected.
    const uint port = colon > 0 ? text.mid(colon + 1).toUInt(&ok) : 0;
    if (!ok || port == 0 || port > 65535)
        throw Error(u"--to 的值“%1”不是 HOST:PORT"_s.arg(text));
    return {text.left(colon), quint16(port), {}};
}

// Delivers the queue once, without a window; exit 1 when a message was refused or could not go.
int runSend(const QCommandLineParser &parser, QTextStream &out)
{
    std::optional<DeliveryTarget> target;
    if (parser.isSet(u"to"_s))
        target = targetFrom(parser.value(u"to"_s));
    const DataFolder folder = dataFolderFrom(parser);
    Database db(connectionFrom(parser, folder));
    OutboxSender sender(db, OutboxSender::Mode::UntilDone, target);
    if (parser.isSet(u"timeout"_s)) {
        bool ok = false;
        const double seconds = parser.value(u"timeout"_s).toDouble(&ok);
        // Fractional seconds are allowed: 2.5 becomes 2500 milliseconds.
        if (!ok || seconds <= 0 || seconds > 3600)
            throw Error(u"--timeout 的值“%1”不是 0 到 3600 之间的秒数"_s.arg(parser.value(u"timeout"_s)));
        sender.setAnswerTimeout(std::chrono::milliseconds(qint64(seconds * 1000)));
    }
    QEventLoop loop;
    // The loop runs until the sender emits done, and the counts below are read only after that.
    QObject::connect(&sender, &OutboxSender::done, &loop, &QEventLoop::quit);
    sender.start();
    loop.exec();
    const OutboxCounts counts = OutboxRepository(db).counts();
    out << u"已发送 %1，被拒 %2；待发送 %3，被拒 %4\n"_s.arg(sender.delivered()).arg(sender.refused()).arg(counts.waiting).arg(counts.refused);
    // An interruption outranks refusals: it raises an error carrying the sender's last failure
    // instead of returning 1.
    if (sender.undelivered() > 0)
        throw Error(u"发送中断：%1"_s.arg(sender.lastFailure()));
    return sender.refused() > 0 ? 1 : 0;
}

} // namespace

Verb outboxVerb()
{
    return {u"outbox"_s, u"列出待发送和被拒的 HL7 消息；--retry 再次发送被拒的一条"_s, Verb::Needs::Core, addOutboxOptions, runOutbox};
}

Verb sendVerb()
{
    return {u"send"_s, u"把待发送的 HL7 消息发往医院系统（无窗口）"_s, Verb::Needs::Core, addSendOptions, runSend};
}

} // namespace cbc
