/*
 * Turns successive counter readings into rates by dividing each counter's growth by the time since
 * the baseline. take() decides whether there is an interval to measure and when the baseline
 * moves; takeTotal() adds up its result.
 */
#include "infrastructure/monitoring/RateMeter.h"

namespace ovra {

namespace {

double step(std::uint64_t now, std::uint64_t before) { return now >= before ? static_cast<double>(now - before) : 0.0; }

} // namespace

std::optional<RateMeter::Rates> RateMeter::take(const Reading& now, Clock::time_point at) {
    if (!previous_ || at < previousAt_) {
        // The first reading, or a clock that went back: this one is the baseline.
        previous_ = now;
        previousAt_ = at;
        return std::nullopt;
    }
    if (at - previousAt_ < shortestInterval) return std::nullopt;
    const double seconds = std::chrono::duration<double>(at - previousAt_).count();
    Rates rates;
    // Names missing from the new reading drop out here. A counter going from 1000 to 6000 over 2 s
    // gives 2500 bytes per second.
    for (const auto& [name, counters] : now) {
        const auto before = previous_->find(name);
        if (before == previous_->end()) continue;
        rates[name] = {step(counters.in, before->second.in) / seconds, step(counters.out, before->second.out) / seconds};
    }
    previous_ = now;
    previousAt_ = at;
    return rates;
}

// Gives zeros when take() has no rates, the same answer as for idle counters.
RateMeter::Rate RateMeter::takeTotal(const Reading& now, Clock::time_point at) {
    Rate total;
    if (const auto rates = take(now, at))
        for (const auto& [name, rate] : *rates) {
            total.in += rate.in;
            total.out += rate.out;
        }
    return total;
}

void RateMeter::reset() { previous_.reset(); }

} // namespace ovra
