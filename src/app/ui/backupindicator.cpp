/*
 * Shows the daily backup in the status bar. The widget stays hidden until the backup emits started
 * or showOutcome is called. A started backup shows a label and a 0–100 bar, which a 500 ms timer
 * fills from progressPercent. finished goes to showOutcome, which stops the timer, hides the bar
 * and leaves the outcome text, red on failure, until the next run clears it.
 */
#include "app/ui/backupindicator.h"

#include "app/dailybackup.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace cbc {

BackupIndicator::BackupIndicator(DailyBackup &backup, QWidget *parent)
    : QWidget(parent)
    , m_backup(backup)
    , m_text(new QLabel(this))
    , m_progress(new QProgressBar(this))
    , m_poll(new QTimer(this))
{
    setObjectName(u"backupIndicator"_s);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_text);
    row->addWidget(m_progress);
    m_progress->setRange(0, 100);
    m_progress->setFixedWidth(160);
    m_progress->setFormat(u"备份 %p%"_s);
    m_progress->hide();
    m_poll->setInterval(500);

    // The bar moves only while the timer runs: started begins it and showOutcome ends it.
    connect(m_poll, &QTimer::timeout, this, [this] { m_progress->setValue(m_backup.progressPercent()); });
    connect(&m_backup, &DailyBackup::started, this, [this] {
        // Drops a red style left by an earlier failure.
        m_text->setStyleSheet(QString());
        m_text->setText(u"正在备份数据库…"_s);
        m_progress->setValue(0);
        m_progress->show();
        m_poll->start();
    });
    connect(&m_backup, &DailyBackup::finished, this, &BackupIndicator::showOutcome);
    hide();
}

void BackupIndicator::showOutcome(bool ok, const QString &text)
{
    m_poll->stop();
    m_progress->hide();
    m_text->setStyleSheet(ok ? QString() : u"color: #c00000;"_s);
    // Folder names make the text long; the status bar shows what fits and the tooltip the whole.
    m_text->setText(m_text->fontMetrics().elidedText(text, Qt::ElideRight, kMaxTextWidth));
    m_text->setToolTip(text);
    show();
}

} // namespace cbc
