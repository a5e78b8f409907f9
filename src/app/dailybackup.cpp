/*
 * Takes the day's database backup on a QThread so the window keeps working. startIfDue plans the
 * copy and starts a worker that takes the backup, then copies the finished file into the second
 * folder when one is set. The worker leaves its result in m_outcome, m_ok and m_abandoned.
 * workerDone then runs on the object's thread: it writes or removes the failure note, logs the
 * outcome and emits finished. abandon and the destructor signal the worker through the shared
 * StopRequest, and startIfDue never starts a second worker while one runs.
 */
#include "app/dailybackup.h"

#include "common/applog.h"
#include "common/durablefile.h"
#include "common/error.h"
#include "maintenance/backupnames.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

using namespace Qt::StringLiterals;

namespace cbc {

DailyBackup::DailyBackup(DailyBackupSetup setup, QObject *parent)
    : QObject(parent)
    , m_setup(std::move(setup))
{
}

DailyBackup::~DailyBackup()
{
    // The worker captures this, so it is stopped and waited for before the members it writes are
    // destroyed.
    if (m_worker) {
        m_stop->request();
        m_worker->wait();
        delete m_worker;
    }
}

bool DailyBackup::isDue() const
{
    return !holdsBackupOfDay(backupsIn(m_setup.backupDir), QDate::currentDate());
}

bool DailyBackup::startIfDue()
{
    if (m_worker || !isDue())
        return false;
    m_plan = planBackup(m_setup.databaseFile, m_setup.backupDir, QDateTime::currentDateTime());
    const QString second = m_setup.secondFolder ? m_setup.secondFolder().trimmed() : QString();
    m_outcome.clear();
    m_ok = false;
    m_abandoned = false;
    m_stop = std::make_unique<StopRequest>();
    // The worker gets its own copy of the plan and the raw StopRequest pointer. m_stop keeps that
    // pointer valid until workerDone resets it after the thread has ended.
    m_worker = QThread::create([this, plan = m_plan, second, stop = m_stop.get()] {
        Thinning thinning;
        try {
            thinning = takeBackup(plan, stop);
        } catch (const Error &e) {
            // A failure after a stop request counts as abandoned, not failed, so workerDone leaves
            // the failure note as it was.
            m_abandoned = stop->isRequested();
            m_outcome = m_abandoned ? u"程序退出，未完成的自动备份已放弃，下次启动时重新备份"_s
                                    : u"自动备份失败：%1"_s.arg(e.text());
            return;
        }
        if (!second.isEmpty()) {
            try {
                copyBackup(plan.finalFile, second, stop);
            } catch (const Error &e) {
                // What failed first: the status bar may show only the start of it.
                m_outcome = u"备份到第二个文件夹失败：%1（数据文件夹中的备份 %2 已完成）"_s.arg(
                    e.text(), QDir::toNativeSeparators(plan.finalFile));
                return;
            }
        }
        m_ok = true;
        m_outcome = second.isEmpty()
                        ? u"已自动备份到 %1"_s.arg(QDir::toNativeSeparators(plan.finalFile))
                        : u"已自动备份到 %1 和 %2"_s.arg(QDir::toNativeSeparators(plan.finalFile),
                                                     QDir::toNativeSeparators(second));
        if (!thinning.future.isEmpty())
            m_outcome += u"；"_s + futureCopiesText(thinning.future);
    });
    // The connection is queued, so workerDone runs on this object's thread and not on the
    // worker's.
    connect(m_worker, &QThread::finished, this, &DailyBackup::workerDone, Qt::QueuedConnection);
    m_worker->start(QThread::LowPriority);
    emit started();
    return true;
}

void DailyBackup::abandon()
{
    if (m_worker)
        m_stop->request();
}

int DailyBackup::progressPercent() const
{
    if (!m_worker || m_plan.expectedBytes <= 0)
        return 0;
    const qint64 written = QFileInfo(m_plan.partFile).size();
    // The value is capped at 99 so it never reads as done before the worker ends. For example, 30
    // MB written of 40 MB expected gives 75.
    return int(std::min<qint64>(99, written * 100 / m_plan.expectedBytes));
}

QString DailyBackup::lastFailure() const
{
    QFile note(m_setup.failureNote);
    if (!note.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(note.readAll()).trimmed();
}

void DailyBackup::workerDone()
{
    m_worker->wait();
    delete m_worker;
    m_worker = nullptr;
    m_stop.reset();
    if (m_abandoned) {
        // No failure: the day's backup is simply not there yet, and the next start takes it.
        applog::write(applog::Level::Warning, u"每日备份："_s + m_outcome);
        emit finished(false, m_outcome);
        return;
    }
    // The note outlives this run for the next start; when it cannot be written or removed, the status
    // bar says that too, since the next start would tell a different story.
    try {
        if (m_ok) {
            removeDurably(m_setup.failureNote);
        } else {
            const QString stamped =
                u"%1  %2"_s.arg(QDateTime::currentDateTime().toString(u"yyyy-MM-dd HH:mm"_s), m_outcome);
            writeFileDurably(m_setup.failureNote, stamped.toUtf8());
        }
    } catch (const Error &e) {
        m_outcome += (m_ok ? u"；上次备份失败的记录无法删除：%1"_s : u"；备份失败的记录无法保存：%1"_s).arg(e.text());
    }
    applog::write(m_ok ? applog::Level::Info : applog::Level::Error, u"每日备份："_s + m_outcome);
    emit finished(m_ok, m_outcome);
}

} // namespace cbc
