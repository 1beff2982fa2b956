#pragma once

#include <algorithm>
#include <cmath>

namespace ovra {

// Outside numbers reach drawing code unchecked: NaN counts as 0 and infinities are clamped, so
// no path, gradient or integer conversion ever sees a non-finite value.
inline double oFinite(double v, double limit = 1e9) {
    if (std::isnan(v)) return 0.0;
    return std::clamp(v, -limit, limit);
}

// oFinite, then clamped to 0...1.
inline double oUnit(double v) { return std::clamp(oFinite(v), 0.0, 1.0); }

} // namespace ovra
