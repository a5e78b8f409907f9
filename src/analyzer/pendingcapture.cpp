/*
 * Names, guards and recovers the pending files that stand for an import in progress.
 * PendingSession gives its process a random base-36 token and, on the first request for a name,
 * takes a lock file named after that token in the captures folder. pending file names carry the
 * token and the result set id. recover groups the folder's pending files by token and skips each
 * token whose lock is still held. For every other file it asks ResultStore whether the row was
 * stored, then deletes the file or turns it into a capture through CaptureWriter.
 */
#include "analyzer/pendingcapture.h"
#include "common/fileerrors.h"

#include "analyzer/transmission.h"
#include "common/durablefile.h"
#include "common/error.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QMap>
#include <QRandomGenerator>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace cbc {

namespace {

const QRegularExpression &namePattern()
{
    // The id is limited to 18 digits, so toLongLong always fits it in a qint64.
    static const QRegularExpression pattern(u"^pending-([0-9a-z]{1,32})-([0-9]{1,18})\\.bin$"_s);
    return pattern;
}

QString lockPath(const QString &capturesDir, const QString &token)
{
    return QDir(capturesDir).filePath(u".import-%1.lock"_s.arg(token));
}

// The row is the one whose insert the file guarded: its histogram texts stand in the transmission.
ResultStore::RowTest rowOf(const QByteArray &bytes)
{
    // A row matches only when its rbc, plt and wbc texts all occur in the file's bytes as
    // escapeReceived renders them.
    return [text = escapeReceived(bytes)](const QString &rbc, const QString &plt, const QString &wbc) {
        return text.contains(rbc) && text.contains(plt) && text.contains(wbc);
    };
}

QString recoverOne(CaptureWriter &writer, ResultStore &store, const QString &name)
{
    const QString path = QDir(writer.folder()).filePath(name);
    // recover passes only names that matched namePattern, so resultSetOf has a value here.
    const qint64 id = *pendingcapture::resultSetOf(name);
    try {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw Error(u"%1：%2"_s.arg(QDir::toNativeSeparators(path), fileErrorText(file)));
        const ResultStore::Leftover leftover = store.removeIfUnfinished(id, rowOf(file.readAll()));
        if (leftover == ResultStore::Leftover::Stored) {
            // The stored result set stays, and only the pending file goes.
            removeDurably(path);
            return QString();
        }
        const QString capture = writer.renameToCapture(path);
        QString message = u"上次程序意外结束，一个样本未导入；接收的数据已保存到：%1"_s.arg(QDir::toNativeSeparators(capture));
        if (leftover == ResultStore::Leftover::Removed)
            message += u"\n未完成的结果记录 %1 已删除"_s.arg(id);
        return message;
    } catch (const Error &error) {
        return u"上次程序意外结束，一个样本未导入，接收的数据在：%1\n现在无法处理（下次启动时再试）：%2"_s.arg(
            QDir::toNativeSeparators(path), error.text());
    }
}

} // namespace

PendingSession::PendingSession(QString capturesDir)
    : m_capturesDir(std::move(capturesDir))
    , m_token(QString::number(QRandomGenerator::system()->generate64(), 36))
{
}

PendingSession::~PendingSession() = default;

QString PendingSession::fileName(qint64 resultSetId)
{
    if (!m_lock) {
        // The folder is made first so that the lock file can be created in a folder that does not
        // exist yet.
        QDir().mkpath(m_capturesDir);
        m_lock = std::make_unique<QLockFile>(lockPath(m_capturesDir, m_token));
        m_lock->setStaleLockTime(0); // alive as long as the process is, however long that is
        // The lock is tried only on the first call, and failure is read through isLocked below.
        // When it fails, this call and every later one return empty.
        m_lock->tryLock(0);
    }
    // Without the lock another start would take this run for dead and its files for leftovers.
    if (!m_lock->isLocked())
        return QString();
    return pendingcapture::fileName(m_token, resultSetId);
}

namespace pendingcapture {

QString fileName(const QString &token, qint64 resultSetId)
{
    return u"pending-%1-%2.bin"_s.arg(token).arg(resultSetId);
}

std::optional<qint64> resultSetOf(const QString &fileName)
{
    const QRegularExpressionMatch match = namePattern().match(fileName);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(2).toLongLong();
}

QStringList recover(CaptureWriter &writer, ResultStore &store)
{
    QStringList messages;
    if (writer.folder().isEmpty())
        return messages;
    QMap<QString, QStringList> byProcess;
    // Files are listed by name, so one process's files are handled in text order of their names.
    for (const QString &name : QDir(writer.folder()).entryList({u"pending-*.bin"_s}, QDir::Files, QDir::Name)) {
        const QRegularExpressionMatch match = namePattern().match(name);
        if (match.hasMatch())
            byProcess[match.captured(1)] << name;
    }
    for (auto it = byProcess.cbegin(); it != byProcess.cend(); ++it) {
        // A process that still holds its lock is importing now: its files are its own business.
        QLockFile lock(lockPath(writer.folder(), it.key()));
        lock.setStaleLockTime(0);
        // Holding a dead process's lock while its files are handled keeps a second start from
        // recovering the same files at the same time. The QLockFile releases it when it goes out
        // of scope at the end of each pass.
        if (!lock.tryLock(0))
            continue;
        for (const QString &name : it.value()) {
            const QString message = recoverOne(writer, store, name);
            if (!message.isEmpty())
                messages << message;
        }
    }
    return messages;
}

} // namespace pendingcapture

} // namespace cbc
