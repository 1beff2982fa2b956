#pragma once
// The value of each alert metric in the unit its thresholds use, from one machine sample.
#include "infrastructure/monitoring/AlertMetric.h"
#include "infrastructure/monitoring/SystemSnapshot.h"

#include <optional>

namespace ovra {

// Fractions 0 ... 1 (0 when a total is not above 0), degrees Celsius for cpuTemp; absent when
// the machine has no such reading.
std::optional<double> alertValue(const SystemSnapshot& snapshot, AlertMetric metric);

} // namespace ovra
