#pragma once
#include <algorithm>
#include <cstdint>

namespace ovra {

// The space of one volume; `used` is total minus available, never below 0.
struct VolumeCapacity {
    std::int64_t total = 0;
    std::int64_t available = 0;
    std::int64_t used = 0;

    VolumeCapacity() = default;
    VolumeCapacity(std::int64_t total_, std::int64_t available_)
        : total(total_), available(available_), used(std::max<std::int64_t>(0, total_ - available_)) {}

    double usedFraction() const { return total < 1 ? 0.0 : static_cast<double>(used) / static_cast<double>(total); }

    friend bool operator==(const VolumeCapacity&, const VolumeCapacity&) = default;
};

} // namespace ovra
