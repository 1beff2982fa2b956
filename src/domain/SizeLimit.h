#pragma once
// The text of a size limit a scanner is set to (a floor, a threshold).
#include <cstdint>
#include <string>

namespace ovra {

// The largest binary unit (GiB, MiB, KiB) the limit is a whole multiple of, else bytes:
// "100 MiB", "4 KiB", "1536 B". C locale; any thread.
std::string formattedLimit(std::int64_t bytes);

} // namespace ovra
