#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;
class QTimer;

namespace cbc {

class DailyBackup;

// The backup's place in the status bar: a progress bar while a copy is taken, then what came of it.
// A failure stays shown (in red) until the next backup succeeds.
class BackupIndicator : public QWidget
{
    Q_OBJECT

public:
    BackupIndicator(DailyBackup &backup, QWidget *parent = nullptr);

    QLabel *text() const { return m_text; }
    QProgressBar *progress() const { return m_progress; }
    void showOutcome(bool ok, const QString &text);

    static constexpr int kMaxTextWidth = 600; // pixels of the status bar the text may take

private:
    DailyBackup &m_backup;
    QLabel *m_text = nullptr;
    QProgressBar *m_progress = nullptr;
    QTimer *m_poll = nullptr;
};

} // namespace cbc
