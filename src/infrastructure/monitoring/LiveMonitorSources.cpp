/*
 * Serves the live monitor's readings by passing each call on to the sampler, service or store that
 * holds the figure. A detail pass is the one call that combines several of them, filling a single
 * DetailReading from the sampler, the network service, the sensors and the hardware. History
 * points go to the store, and alerts go through a notifier that is created on demand.
 */
#include "domain/FileSystemService.h"
#include "infrastructure/monitoring/MonitorSources.h"
#include "infrastructure/system/Notifier.h"
#include "platform/desktop/DBusNotificationCenter.h"

#include <mutex>
#include <optional>

namespace ovra {

namespace {

class LiveMonitorSources final : public MonitorSources {
public:
    // The network service is built from parts_, not from the parameter, which has already been
    // moved from by then. This relies on parts_ being declared before network_.
    explicit LiveMonitorSources(Live parts) : parts_(std::move(parts)), network_(parts_.endpoints, parts_.network) {}

    SystemSnapshot sample() override { return parts_.live->sample(); }
    MachineInfo machineInfo() override { return parts_.live->machineInfo(); }

    std::optional<VolumeCapacity> homeCapacity() override { return parts_.fs->volumeCapacity(parts_.home); }

    TopProcesses topProcesses(int top) override { return parts_.processes->sample(top); }

    std::optional<CpuFrequencyPair> cpuFrequency() override { return parts_.live->cpuFrequency(); }

    DetailReading readDetail() override {
        DetailReading r;
        // The tick's own measurement of the last 3 s, while a page asks for ticks every second.
        r.frequency = parts_.live->cpuFrequency(LiveMetricsSampler::sharedFrequencyWindow);
        r.interfaces = network_.links();
        r.wifi = network_.wifi();
        r.temperatures = parts_.sensors->temperatures();
        r.fans = parts_.sensors->fans();
        r.storage = parts_.hardware->storageHealth();
        r.gpu = parts_.hardware->gpu();
        r.battery = parts_.hardware->battery();
        return r;
    }

    void recordHistory(const MetricsHistoryPoint& point, double now) override { parts_.history->record(point, now); }
    void flushHistory() override { parts_.history->flush(); }

    // call_once lets one caller build the notifier while others wait; if building throws, the next
    // alert tries again.
    void notifyAlert(const std::string& title, const std::string& body, const std::string& identifier) override {
        // The desktop's notifications are reached on the first alert: most runs raise none.
        std::call_once(notifierMade_, [this] { notifier_.emplace(std::make_shared<DBusNotificationCenter>()); });
        notifier_->notifyAlert(title, body, identifier);
    }

private:
    Live parts_;
    NetworkInfoService network_;
    std::once_flag notifierMade_;
    std::optional<Notifier> notifier_;
};

} // namespace

std::shared_ptr<MonitorSources> MonitorSources::live(Live parts) {
    return std::make_shared<LiveMonitorSources>(std::move(parts));
}

} // namespace ovra
