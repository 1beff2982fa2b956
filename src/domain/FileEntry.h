#pragma once
#include "common/Dates.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

namespace ovra {

// One entry of the file system as the file-system service reports it.
struct FileEntry {
    std::filesystem::path url;
    std::int64_t size = 0; // as the reporting operation defines it
    bool isDirectory = false;
    std::optional<WallTime> modificationDate;
    std::optional<WallTime> accessDate;

    friend bool operator==(const FileEntry&, const FileEntry&) = default;
};

} // namespace ovra

template <>
struct std::hash<ovra::FileEntry> {
    size_t operator()(const ovra::FileEntry& e) const noexcept {
        size_t h = std::filesystem::hash_value(e.url);
        auto mix = [&h](size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
        mix(std::hash<std::int64_t>{}(e.size));
        mix(e.isDirectory ? 1 : 2);
        mix(e.modificationDate ? std::hash<long long>{}(e.modificationDate->time_since_epoch().count()) : 3);
        mix(e.accessDate ? std::hash<long long>{}(e.accessDate->time_since_epoch().count()) : 4);
        return h;
    }
};
