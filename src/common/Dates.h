#pragma once
// Stored dates are seconds since 2001-01-01 00:00:00 UTC, as the app's JSON files keep them.
#include <chrono>

namespace ovra {

using WallClock = std::chrono::system_clock;
using WallTime = WallClock::time_point;

inline constexpr double kReferenceDateUnixOffset = 978307200.0;

inline double toReferenceSeconds(WallTime t) {
    using namespace std::chrono;
    return duration<double>(t.time_since_epoch()).count() - kReferenceDateUnixOffset;
}

inline WallTime fromReferenceSeconds(double s) {
    using namespace std::chrono;
    return WallTime(duration_cast<WallClock::duration>(duration<double>(s + kReferenceDateUnixOffset)));
}

inline double unixToReferenceSeconds(double unixSeconds) { return unixSeconds - kReferenceDateUnixOffset; }

} // namespace ovra
