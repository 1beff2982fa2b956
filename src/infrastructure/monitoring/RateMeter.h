#pragma once
// Byte rates from byte counters read now and then (/proc/net/dev by interface, /proc/diskstats
// by disk): the previous counters and their time, and one rule for every reader of them. A name
// has a rate once it was in the previous reading too; a counter that went back (a device reset
// or re-created, a driver's counter that wrapped) counts nothing for that interval; a reading
// too soon after the previous one (or from before it) gives no rates and keeps the previous
// reading as the baseline, so the next reading measures the whole interval. Not thread-safe:
// its owner serialises the readings.
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace ovra {

class RateMeter {
public:
    // One name's two counters (received and sent, read and written), bytes.
    struct Counters {
        std::uint64_t in = 0;
        std::uint64_t out = 0;
    };
    // Bytes per second of both counters.
    struct Rate {
        double in = 0;
        double out = 0;
        bool operator==(const Rate&) const = default;
    };
    using Reading = std::map<std::string, Counters>;
    using Rates = std::map<std::string, Rate>;
    using Clock = std::chrono::steady_clock;
    // The shortest interval a rate is measured over: below it a counter's step of a few
    // bytes would read as a burst.
    static constexpr std::chrono::milliseconds shortestInterval{100};

    // The rates of each name in both this and the previous reading; absent when there is no
    // interval to measure (the first reading, one too soon or from before the previous one).
    std::optional<Rates> take(const Reading& now, Clock::time_point at);
    // As take(), summed over the names.
    Rate takeTotal(const Reading& now, Clock::time_point at);
    // Forgets the baseline: the next reading is a first one.
    void reset();

private:
    std::optional<Reading> previous_;
    Clock::time_point previousAt_{};
};

} // namespace ovra
