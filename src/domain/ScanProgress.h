#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace ovra {

// One progress report of a scan or a clean.
struct ScanProgress {
    std::optional<double> fraction; // 0...1; absent = indeterminate
    std::string message;            // what is being worked on
    std::int64_t bytesFound = 0;    // found (scan) or freed (clean) so far

    friend bool operator==(const ScanProgress&, const ScanProgress&) = default;
};

// Called from any thread, possibly concurrently with other modules' reports; must return quickly.
using ProgressCallback = std::function<void(const ScanProgress&)>;

} // namespace ovra
