#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace cbc {

// Lists the names of the serial ports the system knows; throws when they cannot be listed.
using PortLister = std::function<QStringList()>;

// The entries of the port list after a drop-down.
struct PortListRefill
{
    QStringList entries;
    QString error; // empty when the ports were listed
};

// The ports listPorts names, sorted case-insensitively as text (COM10 before COM2) whatever order
// they come in. When they cannot be listed: the entries the list had, and the error text to show.
PortListRefill refillPortList(const QStringList &current, const PortLister &listPorts);

// What the port list says when the ports cannot be listed.
QString portListError();

} // namespace cbc
