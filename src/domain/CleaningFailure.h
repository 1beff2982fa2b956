#pragma once
#include <filesystem>
#include <string>

namespace ovra {

// One item that a clean did not remove, with a user-facing reason.
struct CleaningFailure {
    std::filesystem::path url;
    std::string reason;

    friend bool operator==(const CleaningFailure&, const CleaningFailure&) = default;
};

} // namespace ovra
