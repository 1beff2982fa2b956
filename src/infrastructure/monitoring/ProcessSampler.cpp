#include "infrastructure/monitoring/ProcessSampler.h"

#include <algorithm>

namespace ovra {

ProcessSampler::ProcessSampler(std::filesystem::path root, std::function<Clock::time_point()> clock)
    : proc_(std::move(root)), clock_(std::move(clock)) {}

TopProcesses ProcessSampler::sample(int top) {
    const auto processes = proc_.allProcessCounters();
    if (processes.empty()) return {};
    const auto now = clock_();
    std::unordered_map<std::int32_t, std::uint64_t> prev;
    prev.reserve(processes.size());
    for (const auto& [pid, counters] : processes) prev.emplace(pid, counters.cpuNanoseconds);
    std::optional<Clock::time_point> prevWall = now;
    {
        // Swapped, not copied: this sample becomes the baseline and `prev` gets the old one.
        std::lock_guard g(lock_);
        prevCPUTime_.swap(prev);
        prevWall_.swap(prevWall);
    }
    const double dt = prevWall ? std::chrono::duration<double>(now - *prevWall).count() : 0.0;
    std::vector<ProcessUsage> list;
    for (const auto& [pid, counters] : processes) {
        const ProcessCounters* c = &counters;
        double share = 0;
        if (dt > 0)
            if (auto it = prev.find(pid); it != prev.end() && c->cpuNanoseconds >= it->second)
                share = static_cast<double>(c->cpuNanoseconds - it->second) / (dt * 1e9) * 100.0;
        if (share < 0.05 && c->residentBytes < 2'000'000) continue;
        list.push_back({pid, c->name.empty() ? "PID " + std::to_string(pid) : c->name, share, c->residentBytes});
    }
    TopProcesses out;
    const std::size_t n = static_cast<std::size_t>(std::max(top, 0));
    out.byCPU = list;
    std::stable_sort(out.byCPU.begin(), out.byCPU.end(), [](auto& a, auto& b) { return a.cpuPercent > b.cpuPercent; });
    if (out.byCPU.size() > n) out.byCPU.resize(n);
    out.byMemory = std::move(list);
    std::stable_sort(out.byMemory.begin(), out.byMemory.end(), [](auto& a, auto& b) { return a.memoryBytes > b.memoryBytes; });
    if (out.byMemory.size() > n) out.byMemory.resize(n);
    return out;
}

std::optional<std::int64_t> ProcessSampler::memoryFootprint(std::int32_t pid) const {
    if (auto pss = proc_.processPss(pid)) return pss;
    // Kernels before 4.14 have no smaps_rollup: the resident size is the nearest figure.
    auto c = proc_.processCounters(pid);
    if (!c) return std::nullopt;
    return c->residentBytes;
}

} // namespace ovra
