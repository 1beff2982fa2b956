#pragma once
#include "common/Dates.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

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

// One entry of a walk as the walk meets it: its folder's path and its own name, valid during
// the visit only. The path is built only for the entries that need it, so that looking at an
// entry costs the same at any depth.
struct WalkedEntry {
    std::string_view folder;
    std::string_view name;
    std::int64_t size = 0; // as deepEnumerate reports it
    bool isDirectory = false;
    std::optional<WallTime> modificationDate;
    std::optional<WallTime> accessDate;

    // folder + "/" + name (no second "/" after a folder ending in one).
    void pathInto(std::string& out) const {
        out.assign(folder);
        if (!out.empty() && out.back() != '/') out.push_back('/');
        out.append(name);
    }
    std::filesystem::path url() const {
        std::string text;
        pathInto(text);
        return std::filesystem::path(std::move(text));
    }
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
