#pragma once
// When a listing kept between readings (of zones, supplies, sensor chips) is due again: never
// taken yet, its period over, or the clock gone back. The clock is injectable for tests.
#include <chrono>
#include <functional>
#include <optional>
#include <utility>

namespace ovra {

class Relisting {
public:
    using Clock = std::chrono::steady_clock;

    // `clock` empty: the steady clock.
    Relisting(Clock::duration period, std::function<Clock::time_point()> clock)
        : period_(period), clock_(clock ? std::move(clock) : [] { return Clock::now(); }) {}

    // Whether the listing is due now; if so, it counts as taken now.
    bool takeIfDue() {
        const auto now = clock_();
        if (at_ && now >= *at_ && now - *at_ < period_) return false;
        at_ = now;
        return true;
    }
    // A listing taken out of turn: the period starts again now.
    void taken() { at_ = clock_(); }

private:
    Clock::duration period_;
    std::function<Clock::time_point()> clock_;
    std::optional<Clock::time_point> at_;
};

} // namespace ovra
