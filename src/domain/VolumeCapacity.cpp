/*
 * Derives a volume's used share from its raw counts, with the used and available blocks together
 * as the whole. With total 100, free 10 and available 5, used is 90 of 95, shown as 95 %.
 */
#include "domain/VolumeCapacity.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ovra {

namespace {
// Used plus available, saturating; at least 0.
std::int64_t userShare(std::int64_t used, std::int64_t available) {
    const std::int64_t a = std::max<std::int64_t>(available, 0);
    // Compares by subtraction because the sum itself could overflow; used must not be negative.
    return a > std::numeric_limits<std::int64_t>::max() - used ? std::numeric_limits<std::int64_t>::max() : used + a;
}
} // namespace

std::int64_t VolumeCapacity::used() const { return std::max<std::int64_t>(0, total - std::max<std::int64_t>(free, 0)); }

double VolumeCapacity::usedFraction() const {
    const std::int64_t u = used();
    const std::int64_t whole = userShare(u, available);
    return whole < 1 ? 0.0 : static_cast<double>(u) / static_cast<double>(whole);
}

int VolumeCapacity::usedPercent() const {
    const std::int64_t u = used();
    const std::int64_t whole = userShare(u, available);
    if (whole < 1) return 0;
    if (u <= std::numeric_limits<std::int64_t>::max() / 100) {
        const std::int64_t hundred = u * 100;
        // Adds one for any remainder: 9000 / 95 is 94, remainder 70, giving 95.
        return static_cast<int>(hundred / whole + (hundred % whole != 0 ? 1 : 0));
    }
    // Here u * 100 would overflow 64 bits, so the division is done in floating point.
    return static_cast<int>(std::ceil(static_cast<long double>(u) * 100.0L / static_cast<long double>(whole)));
}

} // namespace ovra
