#pragma once
// A copy of what the shared live monitor last published: the cards are computed from it, and
// tests fill it by hand. Plain values.
#include "infrastructure/monitoring/ProcessSampler.h"
#include "infrastructure/monitoring/SystemSnapshot.h"

#include <optional>
#include <vector>

namespace ovra {

class LiveMonitor;

struct EngineState {
    std::optional<SystemSnapshot> snapshot;
    std::vector<double> cpuHistory, memHistory, gpuHistory, netDownHistory, netUpHistory;
    std::vector<std::vector<double>> perCoreHistory;
    std::vector<ProcessUsage> topByCPU, topByMemory;
    std::optional<double> cpuFreqP, cpuFreqE;

    static EngineState of(const LiveMonitor& engine);
    // The download history over the larger of 1 and the peak of both directions.
    std::vector<double> netDownNormalized() const;
};

} // namespace ovra
