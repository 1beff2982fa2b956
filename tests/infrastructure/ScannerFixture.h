#pragma once
// Fixture homes for the cleaning scanners: files of exact (sparse or real) sizes and dates.
#include "testkit/TempDir.h"

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace ovra::test {

// A file of `size` logical bytes that holds no blocks.
inline std::filesystem::path writeSparse(const TempDir& dir, std::string_view rel, std::int64_t size) {
    auto path = dir.write(rel);
    if (::truncate(path.c_str(), size) != 0) throw std::runtime_error("truncate");
    return path;
}

// Sets modification and access times to the given ages in seconds; a negative age leaves the
// time as it is, UTIME_OMIT.
inline void setAges(const std::filesystem::path& path, std::int64_t modifiedAgo, std::int64_t accessedAgo) {
    const auto now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    timespec times[2]{};
    times[0].tv_sec = now - accessedAgo;
    times[1].tv_sec = now - modifiedAgo;
    if (accessedAgo < 0) times[0].tv_nsec = UTIME_OMIT;
    if (modifiedAgo < 0) times[1].tv_nsec = UTIME_OMIT;
    if (::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) throw std::runtime_error("utimensat");
}

inline constexpr std::int64_t kDay = 86400;

} // namespace ovra::test
