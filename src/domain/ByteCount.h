#pragma once
// Display texts of byte counts. Both use the C locale (a point as decimal separator) and
// share no state, so they may run on any thread.
#include <cstdint>
#include <string>

namespace ovra {

// File count style: multiples of 1000, units bytes (worded as ByteCountWording.h says), KB, MB, GB, TB; "0 B" below 1.
std::string formattedBytes(std::int64_t bytes);
// Memory count style: multiples of 1024, units MB and GB only; "0 B" below 1.
std::string formattedMemory(std::int64_t bytes);

} // namespace ovra
