/*
 * A flat button that shows how many outbox messages are waiting and how many were refused, and
 * opens the outbox dialog when clicked. It owns a continuous OutboxSender and a 5-second timer.
 * Both the sender's progress signal and the timer call refresh, which rereads the counts from the
 * database.
 */
#include "app/ui/outboxindicator.h"

#include "app/ui/outboxdialog.h"
#include "common/error.h"
#include "exchange/outboxsender.h"
#include "records/datastore.h"
#include "records/outbox.h"

#include <QTimer>

using namespace Qt::StringLiterals;

namespace cbc {

OutboxIndicator::OutboxIndicator(DataStore &store, QWidget *parent)
    : QPushButton(parent)
    , m_store(store)
    , m_sender(new OutboxSender(store.db(), OutboxSender::Mode::Continuous, std::nullopt, this))
    , m_poll(new QTimer(this))
{
    setObjectName(u"outboxIndicator"_s);
    setFlat(true);
    setToolTip(u"发往医院系统的 HL7 消息；点击查看"_s);
    connect(this, &QPushButton::clicked, this, &OutboxIndicator::showMessages);
    connect(m_sender, &OutboxSender::progressed, this, &OutboxIndicator::refresh);
    // Results are released by the review and the import elsewhere in the window.
    m_poll->setInterval(5000);
    connect(m_poll, &QTimer::timeout, this, &OutboxIndicator::refresh);
    m_poll->start();
    refresh();
    // Refresh runs before the sender starts, so the counts show at once rather than after the
    // first poll or sender progress.
    m_sender->start();
}

OutboxIndicator::~OutboxIndicator() = default;

void OutboxIndicator::refresh()
{
    try {
        const OutboxCounts counts = OutboxRepository(m_store.db()).counts();
        setText(u"待发送 %1  被拒 %2"_s.arg(counts.waiting).arg(counts.refused));
        // The text turns red when at least one message is refused. An empty style sheet restores
        // the default look.
        setStyleSheet(counts.refused > 0 ? u"color: #b00000;"_s : QString());
    } catch (const Error &) {
        // A busy database: the next poll shows the counts.
    }
}

void OutboxIndicator::showMessages()
{
    OutboxDialog dialog(m_store, this);
    dialog.exec();
    // Resending from the dialog can change the counts, so they are read again once the dialog
    // closes.
    refresh();
}

} // namespace cbc
