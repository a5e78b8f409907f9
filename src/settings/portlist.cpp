/*
 * Refills the serial-port list. When listing fails, it keeps the previous entries and adds an
 * error text.
 */
#include "settings/portlist.h"

#include "link/comports.h"

using namespace Qt::StringLiterals;

namespace cbc {

QString portListError()
{
    return u"打开串口列表的注册表项出错"_s;
}

PortListRefill refillPortList(const QStringList &current, const PortLister &listPorts)
{
    try {
        QStringList names = listPorts();
        sortPortNames(names);
        return {names, {}};
    } catch (...) {
        return {current, portListError()};
    }
}

} // namespace cbc
