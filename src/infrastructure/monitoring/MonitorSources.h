#pragma once
// What the live monitor reads. The live sources wrap the machine's samplers; tests hand in
// fakes. sample(), machineInfo(), homeCapacity(), topProcesses() and cpuFrequency() run on the
// monitor's sampling lane, one tick at a time; readDetail() runs on the detail lane, one call
// at a time, and may overlap a tick's reads. The history calls run on the GUI thread and touch
// memory only (the store writes on its own thread); notifyAlert() may be called from any thread.
#include "domain/VolumeCapacity.h"
#include "infrastructure/hardware/HardwareProfileService.h"
#include "infrastructure/monitoring/DetailReading.h"
#include "infrastructure/monitoring/LiveMetricsSampler.h"
#include "infrastructure/monitoring/MetricsHistoryStore.h"
#include "infrastructure/monitoring/ProcessSampler.h"
#include "infrastructure/monitoring/SensorReader.h"
#include "infrastructure/monitoring/SystemSnapshot.h"
#include "infrastructure/network/NetworkInfoService.h"
#include "infrastructure/network/WiFiInfo.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ovra {

class FileSystemService;

class MonitorSources {
public:
    virtual ~MonitorSources() = default;
    virtual SystemSnapshot sample() = 0;
    virtual MachineInfo machineInfo() = 0;
    virtual std::optional<VolumeCapacity> homeCapacity() = 0;
    virtual TopProcesses topProcesses(int top) = 0;
    // Blocks for about 90 ms (a measuring window).
    virtual std::optional<CpuFrequencyPair> cpuFrequency() = 0;
    virtual DetailReading readDetail() = 0;
    virtual void recordHistory(const MetricsHistoryPoint& point, double now) = 0;
    virtual void flushHistory() = 0;
    // Posts one alert notification; any thread.
    virtual void notifyAlert(const std::string& title, const std::string& body, const std::string& identifier) = 0;

    // The machine itself: the machine's one live sampler, process sampler, sensor reader and
    // hardware profile, the home volume's capacity, the metrics history store and the desktop's
    // notifications, plus the network service of the interfaces and the Wi-Fi link.
    struct Live {
        std::shared_ptr<LiveMetricsSampler> live;
        std::shared_ptr<ProcessSampler> processes;
        std::shared_ptr<SensorReader> sensors;
        std::shared_ptr<HardwareProfileService> hardware;
        std::shared_ptr<MetricsHistoryStore> history;
        std::shared_ptr<FileSystemService> fs;
        std::filesystem::path home;
        NetworkEndpoints endpoints;
        NetworkSources network;
    };
    static std::shared_ptr<MonitorSources> live(Live parts);
};

} // namespace ovra
