#pragma once

#include <QImage>

namespace cbc {

// The program's icon: a red blood cell over a histogram curve on a teal tile, painted for one
// square size. Small sizes leave out the curve, which would only blur there.
QImage paintApplicationIcon(int size);

} // namespace cbc
