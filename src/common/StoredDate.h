#pragma once
// Dates read back from stored files: a number is only taken as a date when it is finite and
// between 1970 and a little before the clock's own end (2262), so that no number on disk
// makes the conversion overflow.
#include "common/Dates.h"

#include <cmath>
#include <optional>

namespace ovra {

inline constexpr double kEarliestStoredReferenceSeconds = -kReferenceDateUnixOffset;
inline constexpr double kLatestStoredReferenceSeconds = 8.0e9;

// The date, or nothing when the number is not finite or out of range (the record is bad).
inline std::optional<WallTime> storedReferenceDate(double s) {
    if (!std::isfinite(s) || s < kEarliestStoredReferenceSeconds || s > kLatestStoredReferenceSeconds) return std::nullopt;
    return fromReferenceSeconds(s);
}

} // namespace ovra
