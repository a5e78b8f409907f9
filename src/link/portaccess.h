#pragma once

#include <QString>

namespace cbc {

// When the system refuses the user a serial device (on Debian, one who is not in the group
// `dialout`), what the operator is told to do about it. Empty when the user may read and write the
// device, when there is no such device, and on systems without such rights.
QString portAccessAdvice(const QString &portName);

} // namespace cbc
