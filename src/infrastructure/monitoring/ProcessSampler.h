#pragma once
// The processes that use the most CPU and memory. CPU shares compare each process's CPU
// time with the previous reading of the same sampler. Thread-safe. One sampler may serve
// several consumers: a call that comes within the reuse window of the last reading answers
// from that reading (its own top count, the same shares) instead of reading /proc again. A
// call that comes while another one reads (the consumers' timers fire together) answers from
// the last reading at once rather than waiting for the new one; only the first call waits.
// The process files stay open between readings (a ProcessTable). A process met again under
// an identifier whose previous holder started at another time is a new one: its share
// counts from its second reading.
#include "platform/kernel/ProcFs.h"
#include "platform/kernel/ProcessTable.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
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
    // How long a reading answers the calls after it: below the 2 s tick of the consumers, so
    // each of them still gets a reading per tick of its own, whoever took it.
    static constexpr std::chrono::milliseconds sharedReuseWindow{1500};

    // `reuseWindow` 0: every call reads /proc (calls at the same time one after the other).
    explicit ProcessSampler(
        std::filesystem::path root = "/", std::function<Clock::time_point()> clock = [] { return Clock::now(); },
        Clock::duration reuseWindow = Clock::duration::zero());

    TopProcesses sample(int top);
    // The process's share of physical memory: Pss from smaps_rollup, else (older kernels) its
    // resident size; none when the process cannot be read.
    std::optional<std::int64_t> memoryFootprint(std::int32_t pid) const;

private:
    static TopProcesses topOf(const TopProcesses& full, int top);

    ProcFs proc_;
    std::function<Clock::time_point()> clock_;
    Clock::duration reuseWindow_;
    // Held while /proc is read: one reading at a time. Guards the table and the previous CPU
    // times.
    std::mutex readLock_;
    ProcessTable table_;
    struct Previous {
        int pid = 0;
        std::uint64_t startTicks = 0;
        std::uint64_t cpuNanoseconds = 0;
    };
    std::vector<Previous> prevCPUTime_; // ascending pid
    std::vector<Previous> nextCPUTime_;
    // Guards the last reading; held only to look at it or to swap a new one in.
    std::mutex lastLock_;
    std::optional<Clock::time_point> prevWall_;
    // The last reading's listed processes, each list whole and in order.
    TopProcesses last_;
};

} // namespace ovra
