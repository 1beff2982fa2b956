#pragma once
#include "infrastructure/hardware/HardwareProfileService.h"
#include "infrastructure/monitoring/LiveMetricsSampler.h"
#include "infrastructure/monitoring/SensorReader.h"
#include "infrastructure/network/NetworkInterfaceInfo.h"
#include "infrastructure/network/WiFiInfo.h"

#include <optional>
#include <vector>

namespace ovra {

// The slow readings, taken about every 6 s (or at the pace a page asks for) off the GUI thread.
struct DetailReading {
    std::optional<CpuFrequencyPair> frequency;
    // Without rates: the monitor gives them each tick's (LiveMonitor::interfaces).
    std::vector<NetworkInterfaceInfo> interfaces;
    std::optional<WiFiInfo> wifi;
    std::vector<TempReading> temperatures;
    std::vector<FanInfo> fans;
    std::vector<StorageHealth> storage;
    std::optional<GPUInfo> gpu;
    std::optional<BatteryHealth> battery;
};

} // namespace ovra
