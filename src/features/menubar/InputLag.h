#pragma once
// How late the app handles an input event. The windowing system stamps each event with its
// own input clock (milliseconds, wrapping at 2^32) and the app knows when it handles the event
// by its steady clock: the quickest handling noted (the least difference of the two clocks)
// counts as at once, and an event handled more than `stale` later than that waited in the queue
// while the app stood still (a stalled GUI thread, a stopped process). Plain data.
#include <chrono>
#include <cstdint>
#include <optional>

namespace ovra {

class InputLag {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds stale{400};

    // An event (or a reading of the input clock) stamped `stamp` is handled at `handled`.
    void note(std::uint32_t stamp, Clock::time_point handled);
    void reset() { quickest_.reset(); }
    // How much later than the quickest noted handling an event stamped `stamp` is handled at
    // `handled`; none before anything was noted.
    std::optional<std::chrono::milliseconds> lag(std::uint32_t stamp, Clock::time_point handled) const;
    // Whether it waited in the queue while the app stood still.
    bool isStale(std::uint32_t stamp, Clock::time_point handled) const;

private:
    std::optional<std::uint32_t> quickest_; // the least (handled - stamp), modulo 2^32
};

} // namespace ovra
