/*
 * Selects the snapshot value for a metric and passes it on in the unit thresholds use. Battery is
 * converted from whole percent to a fraction: 20 becomes 0.2, which meets a limit of 0.2.
 */
#include "infrastructure/monitoring/AlertValues.h"

namespace ovra {

std::optional<double> alertValue(const SystemSnapshot& s, AlertMetric metric) {
    switch (metric) {
    case AlertMetric::cpu: return s.cpuUsage;
    case AlertMetric::memory: return s.memoryUsedFraction();
    case AlertMetric::disk: return s.disk.usedFraction();
    case AlertMetric::gpu: return s.gpuUsage;
    case AlertMetric::battery:
        if (!s.batteryPercent) return std::nullopt;
        return static_cast<double>(*s.batteryPercent) / 100.0;
    case AlertMetric::cpuTemp: return s.cpuTemp;
    }
    return std::nullopt;
}

} // namespace ovra
