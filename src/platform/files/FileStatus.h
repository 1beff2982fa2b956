#pragma once
// What lstat(2) says about one item: the item itself, never what a link points to.
#include "common/Dates.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <sys/stat.h>

namespace ovra {

struct FileStatus {
    bool isDirectory = false;
    bool isSymlink = false;
    bool isRegular = false;
    std::int64_t logicalSize = 0;   // st_size
    std::int64_t allocatedSize = 0; // blocks the disk really holds (st_blocks * 512)
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t linkCount = 1;
    std::uint32_t owner = 0;
    std::optional<WallTime> modificationDate;
    std::optional<WallTime> accessDate;

    static FileStatus fromStat(const struct stat& st);
};

// A time stat(2) gave; nothing for the epoch, which stands for a time the file system does not keep.
std::optional<WallTime> toWallTime(const struct timespec& ts);

// Nothing when the item is missing or cannot be examined. Thread-safe.
std::optional<FileStatus> fileStatus(const std::filesystem::path& path);
// fstatat(dirfd, name, AT_SYMLINK_NOFOLLOW).
std::optional<FileStatus> fileStatusAt(int dirfd, const char* name);
// True when something, even a dangling link, exists at the path.
bool itemExists(const std::filesystem::path& path);

} // namespace ovra
