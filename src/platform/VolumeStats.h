#pragma once
// Capacity of the volume that holds a path (statvfs): total bytes and bytes available to an
// unprivileged user. Nothing when the volume cannot be read.
#include <cstdint>
#include <filesystem>
#include <optional>

namespace ovra {

struct VolumeBytes {
    std::int64_t total = 0;
    std::int64_t available = 0;
};

std::optional<VolumeBytes> volumeBytes(const std::filesystem::path& path);

} // namespace ovra
