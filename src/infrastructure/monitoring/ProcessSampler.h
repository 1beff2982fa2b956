#pragma once
// The processes that use the most CPU and memory. CPU shares compare each process's CPU
// time with the previous call of the same sampler. Thread-safe; the lock is held only to
// swap in the new times, never while /proc is read.
#include "platform/kernel/ProcFs.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ovra {

struct ProcessUsage {
    std::int32_t id = 0;
    std::string name;      // "PID <id>" when the name cannot be read
    double cpuPercent = 0; // percent of one core; above 100 on several cores
    std::int64_t memoryBytes = 0;
};

struct TopProcesses {
    std::vector<ProcessUsage> byCPU;
    std::vector<ProcessUsage> byMemory;
};

class ProcessSampler {
public:
    using Clock = std::chrono::steady_clock;
    explicit ProcessSampler(
        std::filesystem::path root = "/", std::function<Clock::time_point()> clock = [] { return Clock::now(); });

    TopProcesses sample(int top);
    // The process's share of physical memory: Pss from smaps_rollup, else (older kernels) its
    // resident size; none when the process cannot be read.
    std::optional<std::int64_t> memoryFootprint(std::int32_t pid) const;

private:
    ProcFs proc_;
    std::function<Clock::time_point()> clock_;
    std::mutex lock_;
    std::unordered_map<std::int32_t, std::uint64_t> prevCPUTime_;
    std::optional<Clock::time_point> prevWall_;
};

} // namespace ovra
