#include "infrastructure/monitoring/ProcessSampler.h"

#include <algorithm>

namespace ovra {

ProcessSampler::ProcessSampler(std::filesystem::path root, std::function<Clock::time_point()> clock, Clock::duration reuseWindow)
    : proc_(std::move(root)), clock_(std::move(clock)), reuseWindow_(reuseWindow) {}

TopProcesses ProcessSampler::topOf(const TopProcesses& full, int top) {
    const std::size_t n = std::min(static_cast<std::size_t>(std::max(top, 0)), full.byCPU.size());
    TopProcesses out;
    out.byCPU.assign(full.byCPU.begin(), full.byCPU.begin() + static_cast<std::ptrdiff_t>(n));
    out.byMemory.assign(full.byMemory.begin(), full.byMemory.begin() + static_cast<std::ptrdiff_t>(n));
    return out;
}

TopProcesses ProcessSampler::sample(int top) {
    std::lock_guard g(lock_);
    if (reuseWindow_ > Clock::duration::zero() && prevWall_) {
        const auto age = clock_() - *prevWall_;
        if (age >= Clock::duration::zero() && age < reuseWindow_) return topOf(last_, top);
    }
    const auto processes = proc_.allProcessCounters();
    // An empty listing is no reading: the history stays, so the next one measures over the whole gap.
    if (processes.empty()) return {};
    const auto now = clock_();
    const double dt = prevWall_ ? std::chrono::duration<double>(now - *prevWall_).count() : 0.0;
    std::vector<ProcessUsage> list;
    for (const auto& [pid, counters] : processes) {
        double share = 0;
        if (dt > 0)
            if (auto it = prevCPUTime_.find(pid); it != prevCPUTime_.end() && counters.cpuNanoseconds >= it->second)
                share = static_cast<double>(counters.cpuNanoseconds - it->second) / (dt * 1e9) * 100.0;
        if (share < 0.05 && counters.residentBytes < 2'000'000) continue;
        list.push_back({pid, counters.name.empty() ? "PID " + std::to_string(pid) : counters.name, share, counters.residentBytes});
    }
    prevCPUTime_.clear();
    prevCPUTime_.reserve(processes.size());
    for (const auto& [pid, counters] : processes) prevCPUTime_.emplace(pid, counters.cpuNanoseconds);
    prevWall_ = now;
    last_.byCPU = list;
    std::stable_sort(last_.byCPU.begin(), last_.byCPU.end(), [](auto& a, auto& b) { return a.cpuPercent > b.cpuPercent; });
    last_.byMemory = std::move(list);
    std::stable_sort(last_.byMemory.begin(), last_.byMemory.end(), [](auto& a, auto& b) { return a.memoryBytes > b.memoryBytes; });
    return topOf(last_, top);
}

std::optional<std::int64_t> ProcessSampler::memoryFootprint(std::int32_t pid) const {
    if (auto pss = proc_.processPss(pid)) return pss;
    // Kernels before 4.14 have no smaps_rollup: the resident size is the nearest figure.
    auto c = proc_.processCounters(pid);
    if (!c) return std::nullopt;
    return c->residentBytes;
}

} // namespace ovra
