#include "features/model/MonitorSources.h"
#include "infrastructure/OvraEnvironment.h"
#include "infrastructure/network/NetworkInfoService.h"
#include "infrastructure/system/Notifier.h"
#include "platform/desktop/DBusNotificationCenter.h"

namespace ovra {

namespace {

class LiveMonitorSources final : public MonitorSources {
public:
    explicit LiveMonitorSources(const std::shared_ptr<OvraEnvironment>& env)
        : env_(env),
          network_(NetworkEndpoints::fromDefaults(*env->defaults())),
          notifier_(std::make_shared<DBusNotificationCenter>()) {}

    // The metrics engine shares the sampler: while it reads every second, its last reading
    // answers the tick (never the one the tick had before).
    SystemSnapshot sample() override {
        auto r = env_->liveMetrics()->reading(LiveMetricsSampler::tickReuseWindow, lastReading_);
        lastReading_ = r.at;
        return std::move(r.snapshot);
    }
    MachineInfo machineInfo() override { return env_->liveMetrics()->machineInfo(); }

    std::optional<VolumeCapacity> homeCapacity() override { return env_->fs()->volumeCapacity(env_->home()); }

    TopProcesses topProcesses(int top) override { return env_->processes()->sample(top); }

    DetailReading readDetail() override {
        DetailReading r;
        // The engine's measurement of the last 3 s, while a monitor page is shown.
        r.frequency = env_->liveMetrics()->cpuFrequency(LiveMetricsSampler::sharedFrequencyWindow);
        r.interfaces = network_.interfaces();
        r.temperatures = sensors_.temperatures();
        r.fans = sensors_.fans();
        r.storage = hardware_.storageHealth();
        r.gpu = hardware_.gpu();
        return r;
    }

    void recordHistory(const MetricsHistoryPoint& point, double now) override { env_->metricsHistory()->record(point, now); }
    void flushHistory() override { env_->metricsHistory()->flush(); }

    void notifyAlert(const std::string& title, const std::string& body, const std::string& identifier) override {
        notifier_.notifyAlert(title, body, identifier);
    }

private:
    std::shared_ptr<OvraEnvironment> env_;
    std::optional<LiveMetricsSampler::Clock::time_point> lastReading_; // on the tick's queue only
    SensorReader sensors_;
    HardwareProfileService hardware_;
    NetworkInfoService network_;
    Notifier notifier_;
};

} // namespace

std::shared_ptr<MonitorSources> makeLiveMonitorSources(const std::shared_ptr<OvraEnvironment>& env) {
    return std::make_shared<LiveMonitorSources>(env);
}

} // namespace ovra
