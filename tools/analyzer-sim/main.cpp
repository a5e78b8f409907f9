// cbcdesk-analyzer-sim: stands in for the hematology analyzer on a serial line. It writes one
// transmission per simulated sample at the analyzer's line speed and stops sending while the
// receiver has sent XOFF.
#include "common/markerprefix.h"
#include "simulatedtransmission.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QMap>
#include <QSerialPort>
#include <QTextStream>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

// The line speed the port is set to and the pace sendAtLineSpeed keeps; both must agree or the
// simulated timing drifts from the real line.
constexpr qint32 kBaud = 19200;
constexpr int kSlice = 16; // bytes handed to the driver at a time

QTextStream &err()
{
    static QTextStream stream(stderr);
    return stream;
}

// Every rejected option and every port or file error leaves main through here, so the tool exits
// with 2 and one line on stderr.
int fail(const QString &message)
{
    err() << "cbcdesk-analyzer-sim: " << message << Qt::endl;
    return 2;
}

// Writes at the line speed of 19200 baud, 10 bits a byte. With software flow control on, the driver
// holds our output while the receiver has sent XOFF, and the write waits until XON.
bool sendAtLineSpeed(QSerialPort &port, const QByteArray &bytes)
{
    using clock = std::chrono::steady_clock;
    // Time one slice takes on the line: 16 bytes × 10 bits × 1,000,000 µs / 19200 = 8333 µs;
    // multiplying in 64 bits before dividing keeps the fraction lost to a single microsecond.
    const auto slice = std::chrono::microseconds(kSlice * 10 * 1'000'000LL / kBaud);
    // Deadlines advance from this start by one slice each, so short sleeps or late wake-ups do not
    // add up over a long transmission.
    auto due = clock::now();
    for (qsizetype at = 0; at < bytes.size(); at += kSlice) {
        const QByteArray part = bytes.mid(at, kSlice);
        // A short write counts as failure; the caller then reports the port's error text.
        if (port.write(part) != part.size())
            return false;
        // A timeout only means the driver still holds bytes, for example while XOFF is in force,
        // so it is cleared and the wait repeats; any other error ends the send.
        while (port.bytesToWrite() > 0) {
            if (!port.waitForBytesWritten(1000) && port.error() != QSerialPort::TimeoutError)
                return false;
            port.clearError();
        }
        due += slice;
        const auto now = clock::now();
        // Without this reset, time lost under XOFF would be made up by sending the following
        // slices back to back, faster than the line speed.
        if (now > due)
            due = now; // held by XOFF: carry on from here at line speed
        std::this_thread::sleep_until(due);
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"cbcdesk-analyzer-sim"_s);
    QCoreApplication::setApplicationVersion(QStringLiteral(CBCDESK_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        u"Sends simulated hematology analyzer transmissions over a serial line (19200 baud, 8N1, XON/XOFF)."_s);
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption portOption(u"port"_s, u"Serial device to send on."_s, u"DEV"_s);
    const QCommandLineOption outOption(u"out"_s, u"Write one transmission to FILE instead."_s, u"FILE"_s);
    // A count of 0 makes the sending loop below run until the process is stopped or a send fails.
    const QCommandLineOption countOption(u"count"_s, u"Transmissions to send; 0 sends until stopped (default)."_s,
                                         u"N"_s, u"0"_s);
    const QCommandLineOption intervalOption(u"interval"_s, u"Seconds of quiet after each transmission (default 20)."_s,
                                            u"S"_s, u"20"_s);
    const QCommandLineOption seedOption(u"seed"_s, u"Seed of the simulated samples (default 1)."_s, u"X"_s, u"1"_s);
    const QCommandLineOption prefixOption(u"prefix"_s, u"The 13-character block marker prefix."_s, u"P"_s,
                                          QString::fromLatin1(cbc::kDefaultMarkerPrefix));
    const QCommandLineOption timeOption(
        u"time"_s, u"Measurement time of the first sample, yyyy-MM-ddTHH:mm:ss (default: the clock)."_s, u"T"_s);
    const QCommandLineOption endTextsOption(
        u"end-texts"_s, u"Histogram values that spell \"KRZ\" and \"E:\" in every block, as a real analyzer sends now and then."_s);
    const QCommandLineOption faultOption(
        u"fault"_s, u"The first transmission goes wrong: lost-wbc (no WBC block), late-start (begins inside its PLT block) or damaged-marker (one wrong byte in its PLT marker)."_s,
        u"KIND"_s);
    parser.addOptions({portOption, outOption, countOption, intervalOption, seedOption, prefixOption, timeOption,
                       endTextsOption, faultOption});
    parser.process(app);

    bool ok = false;
    const int count = parser.value(countOption).toInt(&ok);
    if (!ok || count < 0)
        return fail(u"--count needs a whole number of 0 or more"_s);
    const double interval = parser.value(intervalOption).toDouble(&ok);
    if (!ok || interval < 0)
        return fail(u"--interval needs a number of seconds of 0 or more"_s);
    const quint64 seed = parser.value(seedOption).toULongLong(&ok);
    if (!ok)
        return fail(u"--seed needs a whole number"_s);
    const QString prefix = parser.value(prefixOption);
    // Only bytes 0x20 to 0x7E pass, so the later toLatin1 conversion of the prefix keeps every
    // character.
    const bool printable = std::all_of(prefix.begin(), prefix.end(), [](QChar c) { return c >= u' ' && c < u'\x7f'; });
    if (prefix.size() != cbc::sim::kPrefixLength || !printable)
        return fail(u"--prefix needs %1 ASCII characters"_s.arg(cbc::sim::kPrefixLength));
    // The clock is the default; an unparsable --time is rejected rather than falling back to it.
    QDateTime firstTime = QDateTime::currentDateTime();
    if (parser.isSet(timeOption)) {
        firstTime = QDateTime::fromString(parser.value(timeOption), Qt::ISODate);
        if (!firstTime.isValid())
            return fail(u"--time needs a date and time like 2024-05-01T08:30:00"_s);
    }
    // Equal answers mean both options or neither were given; either way is refused.
    if (parser.isSet(portOption) == parser.isSet(outOption))
        return fail(u"give either --port DEV or --out FILE"_s);
    const QMap<QString, cbc::sim::Fault> faults{{u"lost-wbc"_s, cbc::sim::Fault::LostWbcBlock},
                                                {u"late-start"_s, cbc::sim::Fault::LateStart},
                                                {u"damaged-marker"_s, cbc::sim::Fault::DamagedMarker}};
    // An unknown kind maps to None through the map's default, which the next check turns into an
    // error; None itself cannot be asked for by name.
    const cbc::sim::Fault firstFault = parser.isSet(faultOption) ? faults.value(parser.value(faultOption), cbc::sim::Fault::None)
                                                                 : cbc::sim::Fault::None;
    if (parser.isSet(faultOption) && firstFault == cbc::sim::Fault::None)
        return fail(u"--fault needs lost-wbc, late-start or damaged-marker"_s);

    cbc::sim::TransmissionGenerator generator(seed, prefix.toLatin1());
    generator.setEndTextsInData(parser.isSet(endTextsOption));
    QTextStream out(stdout);

    if (parser.isSet(outOption)) {
        // The default count of 0 and a count of 1 both pass here; --out always writes exactly one
        // transmission.
        if (count > 1)
            return fail(u"--out writes one transmission; --count goes with --port"_s);
        const cbc::sim::Transmission t = generator.next(firstTime, firstFault);
        QFile file(parser.value(outOption));
        // A partial file write is treated like a failed open.
        if (!file.open(QIODevice::WriteOnly) || file.write(t.bytes) != t.bytes.size())
            return fail(u"%1: %2"_s.arg(file.fileName(), file.errorString()));
        out << "sample " << t.sample.sampleId << " written to " << file.fileName() << " (" << t.bytes.size()
            << " bytes)" << Qt::endl;
        return 0;
    }

    QSerialPort port;
    port.setPortName(parser.value(portOption));
    // The chain stops at the first setting that fails, so the message carries that step's error.
    if (!port.open(QIODevice::ReadWrite) || !port.setBaudRate(kBaud) || !port.setDataBits(QSerialPort::Data8)
        || !port.setParity(QSerialPort::NoParity) || !port.setStopBits(QSerialPort::OneStop)
        || !port.setFlowControl(QSerialPort::SoftwareControl))
        return fail(u"%1: %2"_s.arg(port.portName(), port.errorString()));

    for (int n = 0; count == 0 || n < count; ++n) {
        // The quiet falls between transmissions, never before the first: with --interval 20 the
        // wait is 20,000,000 µs.
        if (n > 0)
            QThread::usleep(static_cast<unsigned long>(interval * 1e6));
        // With --time, measurement times step by the interval alone: with --interval 20, sample
        // n=2 is stamped 40 s after the first, however long sending took.
        const QDateTime measuredAt = parser.isSet(timeOption)
                                         ? firstTime.addMSecs(qint64(n * interval * 1000))
                                         : QDateTime::currentDateTime();
        // The requested fault spoils only the first transmission; the rest are sent whole.
        const cbc::sim::Transmission t = generator.next(measuredAt, n == 0 ? firstFault : cbc::sim::Fault::None);
        if (!sendAtLineSpeed(port, t.bytes))
            return fail(u"%1: %2"_s.arg(port.portName(), port.errorString()));
        out << "sample " << t.sample.sampleId << " sent (" << t.bytes.size() << " bytes)" << Qt::endl;
    }
    port.close();
    return 0;
}
