// Turning floating-point values into coordinates, columns and positions.
#pragma once

#include <cmath>
#include <limits>

// Cut toward zero and saturated to T's range, never overflowed; NaN gives 0.
template <class T>
T trunc_saturate(double value) {
    if (std::isnan(value)) return 0;
    if (value <= static_cast<double>(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
    if (value >= static_cast<double>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
    return static_cast<T>(value);
}
