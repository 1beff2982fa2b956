#pragma once
// What the monitor tick reads. The live sources wrap the machine's samplers; tests hand in
// fakes. sample(), machineInfo(), homeCapacity() and topProcesses() run on the model's sampling
// lane, one tick at a time; readDetail() runs on the detail queue, one call at a time, and may
// overlap a tick's reads. The history calls run on the GUI thread and touch memory only (the
// store writes on its own thread); notifyAlert() may be called from any thread.
#include "domain/VolumeCapacity.h"
#include "infrastructure/hardware/HardwareProfileService.h"
#include "infrastructure/monitoring/LiveMetricsSampler.h"
#include "infrastructure/monitoring/MetricsHistoryStore.h"
#include "infrastructure/monitoring/ProcessSampler.h"
#include "infrastructure/monitoring/SensorReader.h"
#include "infrastructure/monitoring/SystemSnapshot.h"
#include "infrastructure/network/NetworkInterfaceInfo.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ovra {

class OvraEnvironment;

// The slow readings, taken every third tick off the GUI thread.
struct DetailReading {
    std::optional<CpuFrequencyPair> frequency;
    std::vector<NetworkInterfaceInfo> interfaces;
    std::vector<TempReading> temperatures;
    std::vector<FanInfo> fans;
    std::vector<StorageHealth> storage;
    std::optional<GPUInfo> gpu;
};

class MonitorSources {
public:
    virtual ~MonitorSources() = default;
    virtual SystemSnapshot sample() = 0;
    virtual MachineInfo machineInfo() = 0;
    virtual std::optional<VolumeCapacity> homeCapacity() = 0;
    virtual TopProcesses topProcesses(int top) = 0;
    virtual DetailReading readDetail() = 0;
    virtual void recordHistory(const MetricsHistoryPoint& point, double now) = 0;
    virtual void flushHistory() = 0;
    // Posts one alert notification; any thread.
    virtual void notifyAlert(const std::string& title, const std::string& body, const std::string& identifier) = 0;
};

// The machine itself: the live sampler, the process sampler (whose readings the metrics
// engine shares), the metrics history store and the notification service, plus the model's
// own sensor reader and network service, which share no state with the pages' instances.
std::shared_ptr<MonitorSources> makeLiveMonitorSources(const std::shared_ptr<OvraEnvironment>& env);

} // namespace ovra
