/*
 * Ranks processes by CPU share and by memory, working out shares from the CPU time each one gained
 * between two readings. sample() first tries to answer from the last reading, then takes
 * readLock_, reads the table, matches it against the previous CPU times and publishes the new
 * lists. When both locks are held, readLock_ is taken first and lastLock_ only briefly inside it,
 * so lookups never wait for a read of /proc.
 */
#include "infrastructure/monitoring/ProcessSampler.h"

#include <algorithm>

namespace ovra {

ProcessSampler::ProcessSampler(std::filesystem::path root, std::function<Clock::time_point()> clock, Clock::duration reuseWindow)
    : proc_(root), clock_(std::move(clock)), reuseWindow_(reuseWindow), table_(std::move(root)) {}

TopProcesses ProcessSampler::topOf(const TopProcesses& full, int top) {
    // Both lists hold the same processes in different orders, so one size bounds both. A negative
    // top gives empty lists.
    const std::size_t n = std::min(static_cast<std::size_t>(std::max(top, 0)), full.byCPU.size());
    TopProcesses out;
    out.byCPU.assign(full.byCPU.begin(), full.byCPU.begin() + static_cast<std::ptrdiff_t>(n));
    out.byMemory.assign(full.byMemory.begin(), full.byMemory.begin() + static_cast<std::ptrdiff_t>(n));
    return out;
}

TopProcesses ProcessSampler::sample(int top) {
    const auto asked = clock_();
    // Reads prevWall_, so it must be called with lastLock_ held. A reading published after `asked`
    // was taken has a negative age and does not count as fresh.
    const auto fresh = [&] {
        if (reuseWindow_ <= Clock::duration::zero() || !prevWall_) return false;
        const auto age = asked - *prevWall_;
        return age >= Clock::duration::zero() && age < reuseWindow_;
    };
    {
        std::lock_guard g(lastLock_);
        if (fresh()) return topOf(last_, top);
    }
    std::unique_lock reading(readLock_, std::try_to_lock);
    if (!reading.owns_lock()) {
        const bool shared = reuseWindow_ > Clock::duration::zero();
        {
            // Another consumer is reading right now: the last reading answers.
            std::lock_guard g(lastLock_);
            if (shared && prevWall_) return topOf(last_, top);
        }
        reading.lock(); // no reading yet: wait for that one
        std::lock_guard g(lastLock_);
        if (shared && prevWall_) return topOf(last_, top);
    }
    const auto& processes = table_.read();
    // An empty listing is no reading: the history stays, so the next one measures over the whole gap.
    if (processes.empty()) return {};
    const auto now = clock_();
    std::optional<Clock::time_point> prevWall;
    {
        std::lock_guard g(lastLock_);
        prevWall = prevWall_;
    }
    // Stays 0 on the first reading, which leaves every share at 0.
    const double dt = prevWall ? std::chrono::duration<double>(now - *prevWall).count() : 0.0;
    std::vector<ProcessUsage> list;
    nextCPUTime_.clear();
    nextCPUTime_.reserve(processes.size());
    std::size_t k = 0; // both in ascending pid order
    for (const auto& [pid, counters] : processes) {
        while (k < prevCPUTime_.size() && prevCPUTime_[k].pid < pid) ++k;
        double share = 0;
        if (dt > 0 && k < prevCPUTime_.size()) {
            // For example, 1.5 s of CPU time gained over a dt of 2 s gives 75 percent; 3 s gained
            // gives 150.
            const auto& before = prevCPUTime_[k];
            // The same identifier and start time: the same process.
            if (before.pid == pid && before.startTicks == counters.startTicks && counters.cpuNanoseconds >= before.cpuNanoseconds)
                share = static_cast<double>(counters.cpuNanoseconds - before.cpuNanoseconds) / (dt * 1e9) * 100.0;
        }
        nextCPUTime_.push_back({pid, counters.startTicks, counters.cpuNanoseconds});
        // Left out only when both idle and small. Its CPU time is already stored above, so it can
        // still get a share next time.
        if (share < 0.05 && counters.residentBytes < 2'000'000) continue;
        list.push_back(
            {pid, counters.name.empty() ? "PID " + std::to_string(pid) : counters.name, share, counters.residentBytes});
    }
    prevCPUTime_.swap(nextCPUTime_);
    TopProcesses taken;
    taken.byCPU = list;
    // The sort is stable, so equal shares keep their ascending pid order.
    std::stable_sort(taken.byCPU.begin(), taken.byCPU.end(), [](auto& a, auto& b) { return a.cpuPercent > b.cpuPercent; });
    taken.byMemory = std::move(list);
    std::stable_sort(taken.byMemory.begin(), taken.byMemory.end(),
                     [](auto& a, auto& b) { return a.memoryBytes > b.memoryBytes; });
    // Cut before `taken` is moved into last_, which keeps the whole lists for callers with a
    // larger top.
    auto out = topOf(taken, top);
    // Time and lists change under one lock, so no caller pairs the new time with the old lists.
    std::lock_guard g(lastLock_);
    prevWall_ = now;
    last_ = std::move(taken);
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
