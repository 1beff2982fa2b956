/*
 * Renames a file to a sibling stamped with the current UTC time, leaving its bytes untouched and
 * never replacing a file already there.
 */
#include "common/DamagedFile.h"

#include "common/AtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <string>

namespace ovra {

std::optional<std::filesystem::path> setAsideDamaged(const std::filesystem::path& file) {
    const std::time_t now = std::time(nullptr);
    struct tm tm {};
    ::gmtime_r(&now, &tm);
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                  tm.tm_min, tm.tm_sec);
    const std::string base = file.native() + ".damaged-" + stamp;
    std::filesystem::path target = base;
    // The first pass tries the bare stamp and each taken name sets up the next, so 98 names are
    // tried, the last ending in "-98". An error other than EEXIST ends the search at once, since
    // another name would not help.
    for (int n = 2; n < 100; ++n) {
        const int error = renameNoReplace(file, target);
        if (error == 0) return target;
        if (error != EEXIST) {
            errno = error;
            return std::nullopt;
        }
        target = base + "-" + std::to_string(n);
    }
    errno = EEXIST;
    return std::nullopt;
}

} // namespace ovra
