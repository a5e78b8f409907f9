#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace cbc {

// A serial port the system knows, as the settings dialog lists it.
struct ComPort
{
    QString name;        // what coma1 holds: "ttyUSB0", "COM2"
    QString description; // the driver's or maker's words for it; may be empty
};

// The serial ports the system knows, sorted by name case-insensitively as text (COM10 before COM2).
QList<ComPort> comPorts();

// The names of comPorts(), in that order: the entries of the port list.
QStringList EnumComPorts();

// Sorts port names case-insensitively as text; names that differ only in case keep their order.
void sortPortNames(QList<ComPort> &ports);
void sortPortNames(QStringList &names);

} // namespace cbc
