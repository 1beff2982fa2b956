#include "platform/kernel/MemoryUse.h"

#include <algorithm>

namespace ovra {

namespace {
std::int64_t key(const std::map<std::string, std::int64_t>& m, const char* k) {
    const auto it = m.find(k);
    return it == m.end() ? 0 : it->second;
}
} // namespace

MemoryUse memoryUse(const std::map<std::string, std::int64_t>& m) {
    MemoryUse u;
    u.app = key(m, "AnonPages") + key(m, "Shmem");
    u.wired = key(m, "SUnreclaim") + key(m, "KernelStack") + key(m, "PageTables") + key(m, "SecPageTables");
    u.compressed = key(m, "Zswap");
    u.cached = std::max<std::int64_t>(key(m, "Buffers") + key(m, "Cached") - key(m, "Shmem") + key(m, "SReclaimable"), 0);
    return u;
}

double memoryUsedFraction(std::int64_t used, std::int64_t total) {
    return total > 0 ? static_cast<double>(used) / static_cast<double>(total) : 0.0;
}

} // namespace ovra
