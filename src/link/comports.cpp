/*
 * Lists the serial ports the system reports, sorted by name without regard to letter case, either
 * with their descriptions or as bare names.
 */
#include "link/comports.h"

#include <QSerialPortInfo>

#include <algorithm>

namespace cbc {

namespace {

bool portNameBefore(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) < 0;
}

} // namespace

void sortPortNames(QList<ComPort> &ports)
{
    // The sort is stable, so names that are equal apart from case keep the order in which they
    // arrived.
    std::stable_sort(ports.begin(), ports.end(),
                     [](const ComPort &a, const ComPort &b) { return portNameBefore(a.name, b.name); });
}

void sortPortNames(QStringList &names)
{
    std::stable_sort(names.begin(), names.end(), portNameBefore);
}

QList<ComPort> comPorts()
{
    QList<ComPort> ports;
    // The sort below replaces the reported order. Comparison goes character by character, so
    // "com10" sorts before "COM3".
    const QList<QSerialPortInfo> infos = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : infos)
        ports.append({info.portName(), info.description()});
    sortPortNames(ports);
    return ports;
}

QStringList EnumComPorts()
{
    QStringList names;
    // Built from comPorts, so the names come back in the same sorted order.
    for (const ComPort &port : comPorts())
        names.append(port.name);
    return names;
}

} // namespace cbc
