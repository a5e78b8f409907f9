/*
 * Looks up a lot's target for a parameter code, comparing both codes trimmed. spreadOf computes
 * the mean and the sample SD, dividing by n − 1.
 */
#include "qc/controllot.h"

#include <cmath>

namespace cbc {

std::optional<ControlTarget> ControlLot::targetOf(const QString &code) const
{
    for (const ControlTarget &target : targets)
        if (target.code.trimmed() == code.trimmed())
            return target;
    return std::nullopt;
}

std::optional<Spread> spreadOf(const QList<double> &values)
{
    if (values.size() < 2)
        return std::nullopt;
    double sum = 0;
    for (double v : values)
        sum += v;
    const double mean = sum / double(values.size());
    double squares = 0;
    for (double v : values)
        squares += (v - mean) * (v - mean);
    // For the values 1, 2 and 3, the mean is 2 and the squares sum to 2, so SD = sqrt(2 / 2) = 1.
    return Spread{mean, std::sqrt(squares / double(values.size() - 1))};
}

} // namespace cbc
