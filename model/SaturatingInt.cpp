#include "model/SaturatingInt.h"

#include <climits>
#include <cmath>

namespace steprig {

int SaturateToInt(long long v) {
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return static_cast<int>(v);
}

int TruncateToSaturatedInt(double v) {
    if (std::isnan(v))
        return 0;
    // Held inside the long long range first, so the cast itself is defined.
    const double bound = static_cast<double>(INT_MAX) + 1;
    if (v >= bound)
        return INT_MAX;
    if (v <= -bound)
        return INT_MIN;
    return SaturateToInt(static_cast<long long>(v));
}

} // namespace steprig
