#pragma once
// A small procfs or sysfs file read again and again through one descriptor kept open between
// readings. Each reading takes the whole file with one pread from offset 0, which makes the
// kernel generate it afresh, instead of a path lookup, an open and a close every time. The
// file is opened again when a reading fails (the attribute of a removed device) and, for a
// file on an ordinary file system (a fixture tree), when it was replaced or removed since the
// last reading. Not thread-safe: its owner reads it from one thread at a time.
#include "common/OwnedFd.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace ovra {

class KeptFile {
public:
    explicit KeptFile(std::filesystem::path path, std::size_t cap = 1u << 20);
    KeptFile(KeptFile&&) noexcept = default;
    KeptFile& operator=(KeptFile&&) noexcept = default;

    const std::filesystem::path& path() const { return path_; }
    // The whole file, valid until the next call; none when it cannot be opened or read, or
    // when it is longer than the cap.
    std::optional<std::string_view> read();
    // Whether a descriptor is open now.
    bool isOpen() const { return fd_.valid(); }

    // Reads a whole file from offset 0 into `buffer`, growing it up to `cap`; the byte count,
    // or none on a failed read or a file longer than the cap.
    static std::optional<std::size_t> readWhole(int fd, std::string& buffer, std::size_t cap);
    // Whether a descriptor is on procfs or sysfs: content made on each read, never replaced.
    static bool isPseudoFile(int fd);

private:
    bool open();

    std::filesystem::path path_;
    std::size_t cap_;
    OwnedFd fd_;
    bool pseudo_ = false;
    std::string buffer_;
};

} // namespace ovra
