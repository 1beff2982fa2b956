#pragma once
#include <cstdint>
#include <filesystem>
#include <vector>

namespace ovra {

// The daemon's answer to a removal: bytes freed (0 when unknown) and every location not removed,
// in the form given or standardized.
struct PrivilegedRemovalReport {
    std::int64_t freedBytes = 0;
    std::vector<std::filesystem::path> failures;

    friend bool operator==(const PrivilegedRemovalReport&, const PrivilegedRemovalReport&) = default;
};

} // namespace ovra
