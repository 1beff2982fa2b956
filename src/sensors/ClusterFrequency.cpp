/*
 * Adds up the residencies of a cluster's cores state by state, then averages the table frequencies
 * weighted by those sums. One record gathers the add() calls; clusterFrequency() only reads it.
 */
#include "sensors/ClusterFrequency.h"

#include <algorithm>

namespace ovra::sensors {

void ResidencyAccumulator::add(std::span<const std::int64_t> residencies) {
    const int n = static_cast<int>(std::min<std::size_t>(residencies.size(), kMaxStates));
    for (int s = 0; s < n; ++s) sums[static_cast<std::size_t>(s)] += residencies[static_cast<std::size_t>(s)];
    // Cores may report different numbers of states; the longest list sets how far the sums are
    // read.
    count = std::max(count, n);
}

double clusterFrequency(std::span<const double> tableMHz, const ResidencyAccumulator& r) {
    if (r.count < 2) return 0;
    const std::size_t c = tableMHz.size();
    double numerator = 0, denominator = 0;
    // Table {1000, 2000} with sums {50, 10, 30} gives (10000 + 60000) / 40 = 1750.
    for (int s = 1; s < r.count; ++s) {
        double f = 0;
        if (static_cast<std::size_t>(s) <= c)
            f = tableMHz[static_cast<std::size_t>(s) - 1];
        else if (c >= 1)
            f = tableMHz[c - 1];
        const double res = static_cast<double>(r.sums[static_cast<std::size_t>(s)]);
        numerator += f * res;
        denominator += res;
    }
    return denominator > 0 ? numerator / denominator : 0;
}

} // namespace ovra::sensors
