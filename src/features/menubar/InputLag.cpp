#include "features/menubar/InputLag.h"

namespace ovra {

namespace {

// The two clocks' difference, modulo 2^32 as the input clock wraps.
std::uint32_t difference(std::uint32_t stamp, InputLag::Clock::time_point handled) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(handled.time_since_epoch()).count();
    return static_cast<std::uint32_t>(ms) - stamp;
}

// a - b for differences that lie within 2^31 of each other.
std::int32_t later(std::uint32_t a, std::uint32_t b) { return static_cast<std::int32_t>(a - b); }

} // namespace

void InputLag::note(std::uint32_t stamp, Clock::time_point handled) {
    const std::uint32_t d = difference(stamp, handled);
    if (!quickest_ || later(d, *quickest_) < 0) quickest_ = d;
}

std::optional<std::chrono::milliseconds> InputLag::lag(std::uint32_t stamp, Clock::time_point handled) const {
    if (!quickest_) return std::nullopt;
    return std::chrono::milliseconds(later(difference(stamp, handled), *quickest_));
}

bool InputLag::isStale(std::uint32_t stamp, Clock::time_point handled) const {
    const auto l = lag(stamp, handled);
    return l && *l > stale;
}

} // namespace ovra
