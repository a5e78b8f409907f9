#include "link/comports.h"

#include <QSerialPortInfo>

#include <algorithm>

namespace cbc {

void sortPortNames(QList<ComPort> &ports)
{
    std::stable_sort(ports.begin(), ports.end(), [](const ComPort &a, const ComPort &b) {
        return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
    });
}

QList<ComPort> comPorts()
{
    QList<ComPort> ports;
    const QList<QSerialPortInfo> infos = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : infos)
        ports.append({info.portName(), info.description()});
    sortPortNames(ports);
    return ports;
}

QStringList EnumComPorts()
{
    QStringList names;
    for (const ComPort &port : comPorts())
        names.append(port.name);
    return names;
}

} // namespace cbc
