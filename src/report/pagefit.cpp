#include "report/pagefit.h"

#include <algorithm>

namespace cbc {

PageFit fitOnPaper(const QSizeF &page, const QSizeF &paper)
{
    PageFit fit;
    if (page.isEmpty() || paper.isEmpty())
        return fit;
    // A paper a hair smaller than the page (a driver's rounding of A4) is not worth shrinking for.
    constexpr double kTolerance = 0.5;
    if (paper.width() + kTolerance >= page.width() && paper.height() + kTolerance >= page.height())
        return fit;
    fit.factor = std::min({1.0, paper.width() / page.width(), paper.height() / page.height()});
    fit.offset = {(paper.width() - page.width() * fit.factor) / 2, 0};
    return fit;
}

} // namespace cbc
