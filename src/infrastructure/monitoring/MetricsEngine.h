#pragma once
// The shared live-metrics source of the monitor and hardware pages. Leased: while at least one
// lease lives, it samples at the shortest interval its leases ask for on its own worker thread
// and publishes the latest snapshot, 60-value histories, the busiest processes and the CPU
// cluster frequencies on the GUI thread, announcing each publication with changed().
// Everything except the source runs on the GUI thread, which never reads the system itself.
// At most one sample is on its way at a time: a tick that comes while one is still being
// taken or waits to be published is skipped, so a slow machine or a busy GUI thread never
// builds up a backlog of samples.
#include "infrastructure/monitoring/LiveMetricsSampler.h"
#include "infrastructure/monitoring/MetricsLease.h"
#include "infrastructure/monitoring/ProcessSampler.h"
#include "infrastructure/monitoring/SystemSnapshot.h"

#include <QObject>
#include <QTimer>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace ovra {

class SerialQueue;

// What the engine samples; the real one wraps a live sampler and a process sampler. Called
// only from the engine's worker thread, one call at a time.
class MetricsSource {
public:
    virtual ~MetricsSource() = default;
    virtual SystemSnapshot sample() = 0;
    virtual TopProcesses processes(int top) = 0;
    virtual std::optional<CpuFrequencyPair> cpuFrequency() = 0;
};

class LiveMetricsSource final : public MetricsSource {
public:
    // `live` and `processes`: the samplers, which may serve other consumers too (a reading of
    // the machine taken by one of them within LiveMetricsSampler::sharedReuseWindow answers);
    // empty: ones of its own.
    explicit LiveMetricsSource(std::shared_ptr<LiveMetricsSampler> live = nullptr,
                               std::shared_ptr<ProcessSampler> processes = nullptr)
        : live_(live ? std::move(live) : std::make_shared<LiveMetricsSampler>()),
          processes_(processes ? std::move(processes) : std::make_shared<ProcessSampler>()) {}
    SystemSnapshot sample() override { return live_->sample(LiveMetricsSampler::sharedReuseWindow); }
    TopProcesses processes(int top) override { return processes_->sample(top); }
    std::optional<CpuFrequencyPair> cpuFrequency() override { return live_->cpuFrequency(); }

private:
    std::shared_ptr<LiveMetricsSampler> live_;
    std::shared_ptr<ProcessSampler> processes_;
};

class MetricsEngine : public QObject {
    Q_OBJECT
public:
    static constexpr int historyLength = 60;

    explicit MetricsEngine(QObject* parent = nullptr);
    explicit MetricsEngine(std::shared_ptr<MetricsSource> source, QObject* parent = nullptr);
    ~MetricsEngine() override;

    // The interval of a page's lease, seconds.
    static constexpr double pageInterval = 1.0;

    // A hold on the engine that asks for a sample every `seconds` (see MetricsLease).
    [[nodiscard]] MetricsLease lease(double seconds = pageInterval);
    int leaseCount() const { return static_cast<int>(leases_.size()); }
    bool isRunning() const { return timer_.isActive(); }
    // Seconds: the shortest interval a lease asks for (the last one while none lives).
    double interval() const { return interval_; }

    // One sampling step, as the timer runs it; the result is published asynchronously.
    // Skipped (returns false) while the previous step has not been published yet.
    bool tick();
    // Whether a step is on its way (taken on the worker or waiting for the GUI thread).
    bool isSampling() const { return sampling_; }

    const std::optional<SystemSnapshot>& snapshot() const { return snapshot_; }
    const std::vector<double>& cpuHistory() const { return cpuHistory_; }
    const std::vector<double>& memHistory() const { return memHistory_; }
    const std::vector<double>& gpuHistory() const { return gpuHistory_; }
    const std::vector<double>& netDownHistory() const { return netDownHistory_; }
    const std::vector<double>& netUpHistory() const { return netUpHistory_; }
    const std::vector<std::vector<double>>& perCoreHistory() const { return perCoreHistory_; }
    const std::vector<ProcessUsage>& topByCPU() const { return topByCPU_; }
    const std::vector<ProcessUsage>& topByMemory() const { return topByMemory_; }
    std::optional<double> cpuFreqP() const { return cpuFreqP_; }
    std::optional<double> cpuFreqE() const { return cpuFreqE_; }

    std::vector<double> netDownNormalized() const { return scaledRates(netDownHistory_, netUpHistory_); }
    std::vector<double> netUpNormalized() const { return scaledRates(netUpHistory_, netDownHistory_); }

signals:
    // Every publication, also of equal values.
    void changed();

private:
    struct TickResult {
        bool failed = false; // the source threw: nothing to publish
        SystemSnapshot snapshot;
        std::optional<TopProcesses> processes;
        std::optional<CpuFrequencyPair> frequencies;
    };
    friend class MetricsLease;
    void endLease(int id);
    // Restarts the timer when the shortest interval asked for changed.
    void followLeases();
    void startTimer();
    void apply(const TickResult& r);
    static void push(std::vector<double>& history, double value);

    std::shared_ptr<MetricsSource> source_;
    std::unique_ptr<SerialQueue> queue_;
    QTimer timer_;
    std::map<int, double> leases_; // interval by lease
    int nextLease_ = 0;
    bool sampling_ = false;
    std::int64_t processTick_ = 0;
    double interval_ = 1.0;

    std::optional<SystemSnapshot> snapshot_;
    std::vector<double> cpuHistory_, memHistory_, gpuHistory_, netDownHistory_, netUpHistory_;
    std::vector<std::vector<double>> perCoreHistory_;
    std::vector<ProcessUsage> topByCPU_, topByMemory_;
    std::optional<double> cpuFreqP_, cpuFreqE_;
};

} // namespace ovra
