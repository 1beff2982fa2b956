#pragma once
// What the machine's memory holds, from /proc/meminfo, and the one definition of "used
// memory" every figure shows (monitor, tray, alerts, history, health score, command-line
// modes). Pure functions, any thread.
#include <cstdint>
#include <map>
#include <string>

namespace ovra {

struct MemoryUse {
    std::int64_t app = 0;        // anonymous and shared-memory pages
    std::int64_t wired = 0;      // what the kernel cannot reclaim for itself
    std::int64_t compressed = 0; // what zswap holds
    std::int64_t cached = 0;     // page cache the kernel can drop: not used memory

    std::int64_t used() const { return app + wired + compressed; }
};

// From /proc/meminfo in bytes by key (ProcFs::memInfo); a missing key counts 0.
MemoryUse memoryUse(const std::map<std::string, std::int64_t>& meminfo);

// used / total; 0 when the total is unknown.
double memoryUsedFraction(std::int64_t used, std::int64_t total);

} // namespace ovra
