#pragma once

#include <QPushButton>

class QTimer;

namespace cbc {

class DataStore;
class OutboxSender;

// The outbox in the status bar ("待发送 N  被拒 M"), and the delivery behind it: the window's sender
// works in the background and never holds up the window. A click opens the list of messages.
class OutboxIndicator : public QPushButton
{
    Q_OBJECT

public:
    OutboxIndicator(DataStore &store, QWidget *parent = nullptr);
    ~OutboxIndicator() override;

    void refresh();

private:
    void showMessages();

    DataStore &m_store;
    OutboxSender *m_sender = nullptr;
    QTimer *m_poll = nullptr;
};

} // namespace cbc
