// Feeds a pseudo terminal at 1920 bytes a second (19200 baud, 10 bits a byte) from a child process
// and reads it with SerialLink, then reports the CPU this process used for reading, as a share of one
// core, and whether every byte arrived in order.
#include "link/seriallink.h"
#include "simulatedtransmission.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>
#include <QTimer>

#include <chrono>
#include <thread>

#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// RUSAGE_SELF counts only this process, so the feeding child's CPU is left out of the share
// reported.
double cpuSeconds()
{
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Back-to-back analyzer transmissions, as many as the run needs.
QByteArray stream(qsizetype size)
{
    // Transmissions are stamped one second apart from t0 and appended until the size is reached;
    // truncate may cut the last one short.
    cbc::sim::TransmissionGenerator generator(1);
    QByteArray out;
    const QDateTime t0(QDate(2024, 5, 1), QTime(8, 0));
    for (int i = 0; out.size() < size; ++i)
        out += generator.next(t0.addSecs(i)).bytes;
    out.truncate(size);
    return out;
}

[[noreturn]] void feed(int fd, const QByteArray &bytes, int slice)
{
    using clock = std::chrono::steady_clock;
    // Each slice takes slice × 10 bits at 19200 baud: with the default 16 bytes, 16 × 10 ×
    // 1,000,000 / 19200 = 8,333 µs.
    const auto step = std::chrono::microseconds(slice * 10 * 1'000'000LL / 19200);
    auto due = clock::now();
    for (qsizetype at = 0; at < bytes.size(); at += slice) {
        const QByteArray part = bytes.mid(at, slice);
        if (::write(fd, part.constData(), size_t(part.size())) != part.size())
            ::_exit(1);
        due += step;
        // Sleeping to absolute due times keeps the time spent in write() from adding up: a late
        // slice is followed by a shorter sleep.
        std::this_thread::sleep_until(due);
    }
    ::_exit(0);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption secondsOption(u"seconds"_s, u"Length of the run (default 60)."_s, u"S"_s, u"60"_s);
    const QCommandLineOption sliceOption(u"slice"_s, u"Bytes written at a time (default 16)."_s, u"N"_s, u"16"_s);
    parser.addOptions({secondsOption, sliceOption});
    parser.process(app);
    // Both values are clamped to at least 1, so a non-numeric or zero option still gives a run.
    const int seconds = std::max(1, parser.value(secondsOption).toInt());
    const int slice = std::max(1, parser.value(sliceOption).toInt());
    QTextStream out(stdout);

    int line = -1, device = -1;
    char name[128] = {};
    // The feeder writes to the master end (line); SerialLink opens the slave end by the name
    // openpty returns.
    if (::openpty(&line, &device, name, nullptr, nullptr) != 0) {
        out << "openpty failed" << Qt::endl;
        return 1;
    }
    // 1920 bytes for each second, so feeding at 19200 baud takes about the requested time.
    const QByteArray expected = stream(qsizetype(seconds) * 1920);

    cbc::SerialLink link;
    QByteArray received;
    int chunks = 0;
    QObject::connect(&link, &cbc::SerialLink::chunkReceived, [&](const QByteArray &chunk) {
        received += chunk;
        ++chunks;
    });
    link.setPortName(QString::fromLocal8Bit(name));
    link.open();

    // Both clocks start before the fork, so they cover the whole feed.
    const double cpu0 = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    const pid_t feeder = ::fork();
    // The child inherits the master descriptor and never returns from feed().
    if (feeder == 0)
        feed(line, expected, slice);

    QTimer done;
    QObject::connect(&done, &QTimer::timeout, [&] {
        int status = 0;
        // Checked every 200 ms: the loop ends as soon as every expected byte has arrived. The
        // wall-clock limit of seconds + 10 s is tested only in a tick where waitpid reports the
        // feeder's exit.
        if (::waitpid(feeder, &status, WNOHANG) == feeder || received.size() >= expected.size()) {
            if (received.size() >= expected.size() || wall.elapsed() > (seconds + 10) * 1000)
                app.quit();
        }
    });
    done.start(200);
    app.exec();
    link.close();
    const double cpu = cpuSeconds() - cpu0;
    const double elapsed = double(wall.elapsed()) / 1000.0;
    ::kill(feeder, SIGTERM);
    ::waitpid(feeder, nullptr, 0);

    out << "fed " << expected.size() << " bytes in slices of " << slice << " over " << elapsed << " s" << Qt::endl;
    out << "received " << received.size() << " bytes in " << chunks << " chunks, "
        << (received == expected ? "identical" : "DIFFERENT") << Qt::endl;
    // Share of one core: for example 0.6 s of CPU over 60 s of wall time is 1 %.
    out << "CPU " << cpu << " s = " << 100.0 * cpu / elapsed << " % of one core" << Qt::endl;
    // The exit status is 0 only when the received bytes equal the fed ones in content and order.
    return received == expected ? 0 : 1;
}
