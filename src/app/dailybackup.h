#pragma once

#include "db/stoprequest.h"
#include "maintenance/databasebackup.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QThread;

namespace cbc {

// Where the window's own backups go.
struct DailyBackupSetup
{
    QString databaseFile;
    QString backupDir;                  // backup/ of the data folder
    QString failureNote;                // a file that remembers a failed backup until one succeeds
    std::function<QString()> secondFolder; // another disk, a USB drive or a share; empty: none
};

// The window's backup of the day: at the first start of a day, and at exit when none was made that
// day. The copy is taken in a worker thread (takeBackup opens its own connection), so the window and
// its imports go on meanwhile; then it is copied into the second folder when one is set. A failure is
// written to the failure note, so the next start says so too; a success removes the note.
class DailyBackup : public QObject
{
    Q_OBJECT

public:
    explicit DailyBackup(DailyBackupSetup setup, QObject *parent = nullptr);
    ~DailyBackup() override; // abandons a running backup and waits for it to end its step

    // Whether backup/ lacks a copy taken today.
    bool isDue() const;
    bool isRunning() const { return m_worker != nullptr; }
    // Starts the day's backup unless one runs or today's exists; returns whether it started.
    bool startIfDue();
    // Gives up the running backup (the window closes): the step under way ends at once, its part file
    // goes and nothing is published; finished() follows with ok false, the failure note untouched,
    // so the next start takes the day's backup again. A copy already in backup/ whose second copy is
    // given up counts as a failed second copy. Nothing when none runs.
    void abandon();
    // Percent of the copy written so far (from the growing part file), while running.
    int progressPercent() const;
    // What the last failed backup said, until a backup succeeds; empty when none failed.
    QString lastFailure() const;

signals:
    void started();
    void finished(bool ok, const QString &text);

private:
    void workerDone();

    DailyBackupSetup m_setup;
    BackupPlan m_plan;
    QThread *m_worker = nullptr;
    std::unique_ptr<StopRequest> m_stop; // the running backup's
    QString m_outcome;  // written by the worker, read after it ended
    bool m_ok = false;
    bool m_abandoned = false;
};

} // namespace cbc
