#include "features/hardware/HardwareSources.h"

#include "infrastructure/OvraEnvironment.h"
#include "infrastructure/hardware/HardwareProfileService.h"
#include "infrastructure/monitoring/LiveMetricsSampler.h"
#include "infrastructure/monitoring/SensorReader.h"
#include "infrastructure/network/NetworkInfoService.h"
#include "platform/kernel/ProcFs.h"

#include <chrono>
#include <cmath>

namespace ovra {

LiveHardwareSources::LiveHardwareSources(std::shared_ptr<HardwareProfileService> hw, std::shared_ptr<SensorReader> sensors,
                                         std::shared_ptr<LiveMetricsSampler> metrics, std::shared_ptr<NetworkInfoService> network,
                                         std::filesystem::path root)
    : hw_(std::move(hw)),
      sensors_(std::move(sensors)),
      metrics_(std::move(metrics)),
      network_(std::move(network)),
      proc_(std::make_unique<ProcFs>(std::move(root))) {}

LiveHardwareSources::~LiveHardwareSources() = default;

std::shared_ptr<LiveHardwareSources> LiveHardwareSources::of(const OvraEnvironment& env) {
    // The page's own network service: its rates count from the page's previous reading, not
    // from the monitor's. It never probes the ping host.
    auto network = std::make_shared<NetworkInfoService>(NetworkEndpoints{}, env.networkSources());
    auto hw = env.hardware() ? env.hardware() : std::make_shared<HardwareProfileService>(env.systemRoot());
    auto sensors = env.sensors() ? env.sensors() : std::make_shared<SensorReader>(env.systemRoot());
    auto metrics = env.liveMetrics() ? env.liveMetrics() : std::make_shared<LiveMetricsSampler>();
    return std::make_shared<LiveHardwareSources>(std::move(hw), std::move(sensors), std::move(metrics), std::move(network),
                                                 env.systemRoot());
}

HardwareStaticFacts LiveHardwareSources::loadStatic(std::stop_token stop) {
    HardwareStaticFacts f;
    f.profile = hw_->staticProfile();
    f.storage = hw_->storageHealth();
    if (stop.stop_requested()) return f;
    f.details = hw_->profilerDetails();
    f.smart = hw_->nvmeSMART();
    return f;
}

HardwareReadings LiveHardwareSources::readHealth(std::stop_token) {
    HardwareReadings r;
    r.battery = hw_->battery();
    r.gpu = hw_->gpu();
    r.temps = sensors_->temperatures();
    r.fans = sensors_->fans();
    r.interfaces = network_->interfaces();
    r.wifi = network_->wifi();
    r.frequencies = metrics_->cpuFrequency();
    r.thermal = thermalLevel(proc_->thermalState());
    return r;
}

std::vector<DisplayInfo> LiveHardwareSources::displays() { return hw_->displays(); }

std::optional<WallTime> LiveHardwareSources::bootDate() {
    const auto up = proc_->uptimeSeconds();
    if (!up || !std::isfinite(*up) || *up < 0) return std::nullopt;
    // Whole seconds, so the boot moment reads the same on every refresh.
    const auto now = std::chrono::time_point_cast<std::chrono::seconds>(WallClock::now());
    const auto boot = now - std::chrono::seconds(static_cast<std::int64_t>(std::llround(*up)));
    if (boot.time_since_epoch().count() <= 0) return std::nullopt;
    return std::chrono::time_point_cast<WallClock::duration>(boot);
}

std::optional<ThermalLevel> LiveHardwareSources::thermalLevel(std::optional<int> state) {
    if (!state) return std::nullopt;
    switch (*state) {
    case 0: return ThermalLevel::nominal;
    case 1: return ThermalLevel::fair;
    case 2: return ThermalLevel::serious;
    case 3: return ThermalLevel::critical;
    default: return std::nullopt;
    }
}

} // namespace ovra
