#pragma once
// A regular file opened for reading. Never follows a link at the last component and never
// blocks on a FIFO or device: anything but a regular file fails to open.
#include "common/Dates.h"
#include "common/OwnedFd.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>

namespace ovra {

class ReadOnlyFile {
public:
    explicit ReadOnlyFile(const std::filesystem::path& path, bool sequential = false);
    // The same for a NUL-terminated path, without building a path object.
    explicit ReadOnlyFile(const char* path, bool sequential = false);
    // `name` relative to the open folder `dirfd` (openat), a link at `name` not followed.
    ReadOnlyFile(int dirfd, const char* name, bool sequential = false);
    // A descriptor opened already (read-only, without blocking): open only when it is a
    // regular file.
    explicit ReadOnlyFile(OwnedFd fd, bool sequential = false);

    bool isOpen() const { return fd_.valid(); }
    std::int64_t size() const { return size_; }
    // Identity of the storage object (equal for two names of one file) and the bytes it
    // occupies on disk, as of opening.
    std::uint64_t device() const { return device_; }
    std::uint64_t inode() const { return inode_; }
    std::int64_t allocatedSize() const { return allocated_; }
    // When its content last changed, as of opening (as fileStatus reads it).
    std::optional<WallTime> modified() const { return modified_; }
    // Bytes read (0 at the end), or -1 on a failure. Retries interrupted reads.
    long read(void* buffer, std::size_t length);
    long readAt(void* buffer, std::size_t length, std::int64_t offset);
    // True when the file is not empty and the file system says no part of it holds data (one
    // hole from start to end: it reads as zeros). False when it cannot tell. Leaves the read
    // position at the start.
    bool holdsNoData();

private:
    OwnedFd fd_;
    std::int64_t size_ = 0;
    std::uint64_t device_ = 0;
    std::uint64_t inode_ = 0;
    std::int64_t allocated_ = 0;
    std::optional<WallTime> modified_;
};

} // namespace ovra
