/*
 * Standardizes both paths, then cuts the home prefix off the text.
 */
#include "common/TildePath.h"

#include "common/Paths.h"

namespace ovra {

std::string tildeAbbreviated(const std::filesystem::path& p, const std::filesystem::path& home) {
    const fs::path place = standardized(p), base = standardized(home);
    if (base.empty() || base == "/" || !base.is_absolute() || !isSameOrInside(place, base)) return place.native();
    if (place == base) return "~";
    // The + 1 skips the slash: with base /home/user, /home/user/a gives ~/a.
    return "~/" + place.native().substr(base.native().size() + 1);
}

} // namespace ovra
