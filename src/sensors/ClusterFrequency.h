#pragma once
// Average frequency of a CPU cluster from its performance-state residencies: state s >= 1
// runs at table entry s - 1 (the last entry for states past the table); state 0 is idle and
// takes part in neither sum.
#include <array>
#include <cstdint>
#include <span>

namespace ovra::sensors {

inline constexpr int kMaxStates = 32;

// Residency sums per state index of one cluster, and how many indices were seen.
struct ResidencyAccumulator {
    std::array<std::int64_t, kMaxStates> sums{};
    int count = 0;

    // Adds one core's residencies (state index = position); at most kMaxStates states.
    void add(std::span<const std::int64_t> residencies);
};

// MHz, 0 when fewer than two states were seen or no time was spent in states 1 and up.
double clusterFrequency(std::span<const double> tableMHz, const ResidencyAccumulator& r);

} // namespace ovra::sensors
