/*
 * Turns stat results into FileStatus values and wall-clock times. fileStatus and fileStatusAt both
 * go through fromStat, so a path and a name in an open folder yield the same fields.
 */
#include "platform/files/FileStatus.h"

#include <fcntl.h>

namespace ovra {

std::optional<WallTime> toWallTime(const struct timespec& ts) {
    if (ts.tv_sec == 0 && ts.tv_nsec == 0) return std::nullopt;
    using namespace std::chrono;
    // The parts are added before the cast, so times before the epoch work too: -1 s with 500000000
    // ns is half a second before it, cut to the clock's tick.
    return WallTime(duration_cast<WallClock::duration>(seconds(ts.tv_sec) + nanoseconds(ts.tv_nsec)));
}

FileStatus FileStatus::fromStat(const struct stat& st) {
    FileStatus s;
    s.isDirectory = S_ISDIR(st.st_mode);
    s.isSymlink = S_ISLNK(st.st_mode);
    s.isRegular = S_ISREG(st.st_mode);
    // A negative size, or block count below, becomes 0.
    s.logicalSize = st.st_size < 0 ? 0 : static_cast<std::int64_t>(st.st_size);
    s.allocatedSize = st.st_blocks < 0 ? 0 : static_cast<std::int64_t>(st.st_blocks) * 512;
    s.device = st.st_dev;
    s.inode = st.st_ino;
    s.linkCount = st.st_nlink;
    s.owner = st.st_uid;
    s.modificationDate = toWallTime(st.st_mtim);
    s.accessDate = toWallTime(st.st_atim);
    return s;
}

std::optional<FileStatus> fileStatus(const std::filesystem::path& path) {
    struct stat st;
    if (path.empty() || ::lstat(path.c_str(), &st) != 0) return std::nullopt;
    return FileStatus::fromStat(st);
}

std::optional<FileStatus> fileStatusAt(int dirfd, const char* name) {
    struct stat st;
    if (::fstatat(dirfd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
    return FileStatus::fromStat(st);
}

bool itemExists(const std::filesystem::path& path) {
    struct stat st;
    return !path.empty() && ::lstat(path.c_str(), &st) == 0;
}

} // namespace ovra
