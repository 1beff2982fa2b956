#pragma once
// What an alert rule can watch, and the direction of its limit.
#include <array>
#include <optional>
#include <string_view>

namespace ovra {

enum class AlertMetric { cpu, memory, disk, gpu, battery, cpuTemp };
enum class AlertComparison { above, below };

inline constexpr std::array<AlertMetric, 6> allAlertMetrics{AlertMetric::cpu, AlertMetric::memory,  AlertMetric::disk,
                                                            AlertMetric::gpu, AlertMetric::battery, AlertMetric::cpuTemp};

std::string_view rawValue(AlertMetric metric);
std::optional<AlertMetric> alertMetricFromRawValue(std::string_view raw);
// Simplified Chinese source text; screens look it up with oLoc.
std::string_view title(AlertMetric metric);
std::string_view unit(AlertMetric metric);

std::string_view rawValue(AlertComparison comparison);
std::optional<AlertComparison> alertComparisonFromRawValue(std::string_view raw);
// Full-width ＞ / ＜.
std::string_view symbol(AlertComparison comparison);

} // namespace ovra
