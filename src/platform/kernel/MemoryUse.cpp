/*
 * Splits used memory from /proc/meminfo into parts that add up to total minus available: app,
 * wired and compressed each take at most what the parts before them left, and other gets the
 * remainder.
 */
#include "platform/kernel/MemoryUse.h"

#include <algorithm>

namespace ovra {

namespace {
std::int64_t key(const std::map<std::string, std::int64_t>& m, const char* k) {
    const auto it = m.find(k);
    return it == m.end() ? 0 : std::max<std::int64_t>(it->second, 0);
}
} // namespace

MemoryUse memoryUse(const std::map<std::string, std::int64_t>& m) {
    MemoryUse u;
    u.total = key(m, "MemTotal");
    // Cached includes shared memory, which the kernel cannot simply drop, so Shmem is taken off.
    u.cached = std::max<std::int64_t>(key(m, "Buffers") + key(m, "Cached") - key(m, "Shmem") + key(m, "SReclaimable"), 0);
    const std::int64_t available = m.count("MemAvailable") ? key(m, "MemAvailable") : key(m, "MemFree") + u.cached;
    u.available = std::min(available, u.total);
    std::int64_t left = u.total - u.available;
    // With 40 left, 30 of anonymous pages take 30, a kernel sum of 15 gets the last 10, and zswap
    // and other get 0.
    const auto part = [&left](std::int64_t bytes) {
        const std::int64_t taken = std::min(bytes, left);
        left -= taken;
        return taken;
    };
    u.app = part(key(m, "AnonPages"));
    u.wired = part(key(m, "Unevictable") + key(m, "SUnreclaim") + key(m, "KernelStack") + key(m, "PageTables") +
                   key(m, "SecPageTables"));
    u.compressed = part(key(m, "Zswap"));
    u.other = left;
    return u;
}

double memoryUsedFraction(std::int64_t used, std::int64_t total) {
    return total > 0 ? static_cast<double>(used) / static_cast<double>(total) : 0.0;
}

} // namespace ovra
