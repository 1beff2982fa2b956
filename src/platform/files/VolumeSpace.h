#pragma once
// Capacity figures of the volume that holds a path, from statvfs(2).
#include <cstdint>
#include <filesystem>
#include <optional>

namespace ovra {

struct VolumeSpace {
    std::int64_t total = 0; // f_blocks
    // The blocks not in use (f_bfree), root's reserve included.
    std::int64_t free = 0;
    // What an unprivileged user can still write (f_bavail): free less the reserve.
    std::int64_t available = 0;
};

std::optional<VolumeSpace> volumeSpace(const std::filesystem::path& anyPathOnVolume);

// True for kernel and virtual file systems (proc, sysfs, cgroups, devpts, ...) whose sizes
// mean nothing on disk.
bool isPseudoFileSystem(const std::filesystem::path& path);

} // namespace ovra
