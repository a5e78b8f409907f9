#pragma once

#include <QByteArray>
#include <QString>
#include <QThread>

#include <limits>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

// A pseudo terminal pair: the device side (a real tty the link opens by its path) and the line side
// the test writes to, as the analyzer would. The device side stays open here too, as a driver holds
// a device whether or not a program has it open, so bytes written before the link opens wait there.
class Pty
{
public:
    Pty()
    {
        char name[128] = {};
        if (::openpty(&m_line, &m_device, name, nullptr, nullptr) == 0)
            m_path = QString::fromLocal8Bit(name);
    }
    ~Pty()
    {
        closeLine();
        if (m_device >= 0)
            ::close(m_device);
    }
    Pty(const Pty &) = delete;
    Pty &operator=(const Pty &) = delete;

    bool isValid() const { return !m_path.isEmpty(); }
    QString devicePath() const { return m_path; }
    int lineFd() const { return m_line; }

    bool write(const QByteArray &bytes)
    {
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(m_line, bytes.constData() + done, size_t(bytes.size() - done));
            if (n < 0)
                return false;
            done += n;
        }
        return true;
    }

    // Writes at the analyzer's line speed, 19200 baud with 10 bits a byte, in slices of 16 bytes.
    bool writeAtLineSpeed(const QByteArray &bytes)
    {
        constexpr int kSlice = 16;
        for (qsizetype at = 0; at < bytes.size(); at += kSlice) {
            if (!write(bytes.mid(at, kSlice)))
                return false;
            QThread::usleep(kSlice * 10 * 1'000'000 / 19200);
        }
        return true;
    }

    // Reads from the line side what the device side sent: waits up to timeoutMs for the first byte,
    // then reads on until 50 ms pass without one or at least enough bytes have come.
    QByteArray read(int timeoutMs, qsizetype enough = std::numeric_limits<qsizetype>::max())
    {
        QByteArray out;
        pollfd p {m_line, POLLIN, 0};
        while (out.size() < enough && ::poll(&p, 1, out.isEmpty() ? timeoutMs : 50) > 0 && (p.revents & POLLIN)) {
            char buf[4096];
            const ssize_t n = ::read(m_line, buf, sizeof buf);
            if (n <= 0)
                break;
            out.append(buf, n);
        }
        return out;
    }

    // The far end goes away: what a pulled USB adapter looks like to the device side.
    void closeLine()
    {
        if (m_line >= 0)
            ::close(m_line);
        m_line = -1;
    }

private:
    int m_line = -1;
    int m_device = -1;
    QString m_path;
};
