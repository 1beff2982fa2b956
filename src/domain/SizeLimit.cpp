/*
 * Writes a limit without rounding, trying the units from largest to smallest.
 */
#include "domain/SizeLimit.h"

#include "common/Format.h"

#include <algorithm>
#include <utility>

namespace ovra {

std::string formattedLimit(std::int64_t bytes) {
    for (const auto& [name, size] :
         {std::pair{"GiB", std::int64_t{1} << 30}, {"MiB", std::int64_t{1} << 20}, {"KiB", std::int64_t{1} << 10}})
        if (bytes >= size && bytes % size == 0) return formatInt(bytes / size) + " " + name;
    // Zero and negative limits match no unit and end here, both as "0 B".
    return formatInt(std::max<std::int64_t>(bytes, 0)) + " B";
}

} // namespace ovra
