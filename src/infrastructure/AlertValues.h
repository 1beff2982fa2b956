#pragma once
// The value of each alert metric in the unit its thresholds use, from one machine sample.
#include "infrastructure/AlertMetric.h"

#include <optional>

namespace ovra {

// The sample figures the alert metrics read (named as in the machine snapshot).
struct AlertInputs {
    double cpuUsage = 0;
    long long memoryUsed = 0;
    long long memoryTotal = 0;
    long long diskFree = 0;
    long long diskTotal = 0;
    std::optional<double> gpuUsage;
    std::optional<int> batteryPercent;
    std::optional<double> cpuTemp;
};

// Fractions 0 ... 1 (0 when a total is not above 0), degrees Celsius for cpuTemp; absent when
// the machine has no such reading. `Sample` is any record with the fields of AlertInputs.
template <class Sample>
std::optional<double> alertValue(const Sample& s, AlertMetric metric) {
    switch (metric) {
    case AlertMetric::cpu: return s.cpuUsage;
    case AlertMetric::memory:
        return s.memoryTotal > 0 ? static_cast<double>(s.memoryUsed) / static_cast<double>(s.memoryTotal) : 0.0;
    case AlertMetric::disk:
        return s.diskTotal > 0 ? static_cast<double>(s.diskTotal - s.diskFree) / static_cast<double>(s.diskTotal) : 0.0;
    case AlertMetric::gpu: return s.gpuUsage;
    case AlertMetric::battery:
        if (!s.batteryPercent) return std::nullopt;
        return static_cast<double>(*s.batteryPercent) / 100.0;
    case AlertMetric::cpuTemp: return s.cpuTemp;
    }
    return std::nullopt;
}

} // namespace ovra
