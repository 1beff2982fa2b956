#pragma once
#include <cstdint>

namespace ovra {

// The space of one volume, read as df reads it: `total` blocks, of which `free` are not in use
// (root's reserve included) and `available` can be written by an unprivileged user. Used is
// total minus free; the share used is used over what a user could hold (used plus available),
// so the blocks kept back for root count neither as used nor as available. Every surface that
// shows a volume's figures reads them from here.
struct VolumeCapacity {
    std::int64_t total = 0;
    std::int64_t free = 0;
    std::int64_t available = 0;

    VolumeCapacity() = default;
    VolumeCapacity(std::int64_t total_, std::int64_t free_, std::int64_t available_)
        : total(total_), free(free_), available(available_) {}

    // Total minus free, never below 0.
    std::int64_t used() const;
    // used / (used + available); 0 when both are 0 (an unread volume).
    double usedFraction() const;
    // The share used in whole percent, rounded up as df rounds it (a used block shows 1 %).
    int usedPercent() const;

    friend bool operator==(const VolumeCapacity&, const VolumeCapacity&) = default;
};

} // namespace ovra
