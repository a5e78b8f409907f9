#pragma once

#include <QObject>

class QSocketNotifier;

namespace cbc {

// SIGINT and SIGTERM, delivered on the event loop: the handler only writes a byte to a pipe, and the
// event loop reads it and emits received(), so the process can finish what it is doing before it ends.
// One at a time; the previous handlers come back when it is destroyed. Elsewhere than Unix it never
// emits.
class StopSignals : public QObject
{
    Q_OBJECT

public:
    explicit StopSignals(QObject *parent = nullptr);
    ~StopSignals() override;
    StopSignals(const StopSignals &) = delete;
    StopSignals &operator=(const StopSignals &) = delete;

signals:
    void received(int signalNumber);

private:
    void readPipe();

    QSocketNotifier *m_notifier = nullptr;
};

} // namespace cbc
