/*
 * Copies the monitor's published readings into a plain EngineState, so that what is computed from
 * it does not need the live monitor again.
 */
#include "features/monitor/EngineState.h"

#include "infrastructure/monitoring/LiveMonitor.h"

namespace ovra {

EngineState EngineState::of(const LiveMonitor& e) {
    EngineState s;
    s.snapshot = e.snapshot();
    s.cpuHistory = e.cpuHistory();
    s.memHistory = e.memHistory();
    s.gpuHistory = e.gpuHistory();
    s.netDownHistory = e.netDownHistory();
    s.netUpHistory = e.netUpHistory();
    s.perCoreHistory = e.perCoreHistory();
    s.topByCPU = e.topByCPU();
    s.topByMemory = e.topByMemory();
    s.cpuFreqP = e.cpuFreqP();
    s.cpuFreqE = e.cpuFreqE();
    return s;
}

// Both directions are passed because they share one scale: a small download beside a large upload
// stays low in the chart instead of filling it.
std::vector<double> EngineState::netDownNormalized() const { return scaledRates(netDownHistory, netUpHistory); }

} // namespace ovra
