#pragma once
// What the machine's memory holds, from /proc/meminfo, and the one definition of "used
// memory" every figure shows (monitor, tray, home, alerts, history, health score, command-line
// modes): total minus MemAvailable, as free(1) counts it. Pure functions, any thread.
#include <cstdint>
#include <map>
#include <string>

namespace ovra {

struct MemoryUse {
    std::int64_t total = 0;     // MemTotal
    std::int64_t available = 0; // MemAvailable: what new work can have without swapping
    // The parts of used, which add up to it; each is at most what the ones before it leave.
    std::int64_t app = 0;        // anonymous pages of the processes
    std::int64_t wired = 0;      // what the kernel cannot reclaim or move out
    std::int64_t compressed = 0; // what zswap holds
    std::int64_t other = 0;      // the rest: shared memory, page cache and slab the kernel cannot drop
    std::int64_t cached = 0;     // page cache the kernel can drop: not used memory

    // Total minus available, never below 0.
    std::int64_t used() const { return app + wired + compressed + other; }
};

// From /proc/meminfo in bytes by key (ProcFs::memInfo); a missing key counts 0. Without a
// MemAvailable line (kernels before 3.14) what is free or cached counts as available.
MemoryUse memoryUse(const std::map<std::string, std::int64_t>& meminfo);

// used / total; 0 when the total is unknown.
double memoryUsedFraction(std::int64_t used, std::int64_t total);

} // namespace ovra
