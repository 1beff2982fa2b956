#pragma once
// Monitor sources that answer snapshots only: every other reading is empty, the history and
// alert calls do nothing. Fakes override what their test looks at. DetailSources answer the
// detail passes with what the test sets and count them, and count the process readings, each
// listing one process named after it ("reading <n>").
#include "infrastructure/monitoring/LiveMonitor.h"
#include "infrastructure/monitoring/MonitorSources.h"

#include <atomic>
#include <mutex>
#include <string>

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

class DetailSources : public SnapshotSources {
public:
    void setDetail(DetailReading d) {
        std::lock_guard g(mutex_);
        detail_ = std::move(d);
    }
    void setSnapshot(SystemSnapshot s) {
        std::lock_guard g(mutex_);
        snapshot_ = std::move(s);
    }
    int detailReads() const { return detailReads_; }
    int processReads() const { return processReads_; }

    SystemSnapshot sample() override {
        std::lock_guard g(mutex_);
        return snapshot_;
    }
    DetailReading readDetail() override {
        ++detailReads_;
        std::lock_guard g(mutex_);
        return detail_;
    }
    TopProcesses topProcesses(int) override {
        const int n = ++processReads_;
        const ProcessUsage listed{n, "reading " + std::to_string(n), 1.0, 1};
        return {{listed}, {listed}};
    }

private:
    std::mutex mutex_;
    DetailReading detail_;
    SystemSnapshot snapshot_;
    std::atomic<int> detailReads_{0};
    std::atomic<int> processReads_{0};
};

// Lanes that take a step and publish it at once on the calling thread.
inline LiveMonitor::Lanes inlineLanes() {
    const auto now = [](const LiveMonitor::Step& step) { step()(); };
    return {now, now};
}

} // namespace ovra::test
