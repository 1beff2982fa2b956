#pragma once
// Monitor sources that answer snapshots only: every other reading is empty, the history and
// alert calls do nothing. Fakes override what their test looks at.
#include "infrastructure/monitoring/MonitorSources.h"

namespace ovra::test {

class SnapshotSources : public MonitorSources {
public:
    SystemSnapshot sample() override { return {}; }
    MachineInfo machineInfo() override { return {}; }
    std::optional<VolumeCapacity> homeCapacity() override { return std::nullopt; }
    TopProcesses topProcesses(int) override { return {}; }
    std::optional<CpuFrequencyPair> cpuFrequency() override { return std::nullopt; }
    DetailReading readDetail() override { return {}; }
    void recordHistory(const MetricsHistoryPoint&, double) override {}
    void flushHistory() override {}
    void notifyAlert(const std::string&, const std::string&, const std::string&) override {}
};

} // namespace ovra::test
