#pragma once
// A threshold rule: fire when a metric stays beyond a limit for a while.
#include "infrastructure/monitoring/AlertMetric.h"

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

namespace ovra {

struct AlertRule {
    std::string id;
    AlertMetric metric = AlertMetric::cpu;
    AlertComparison comparison = AlertComparison::above;
    double threshold = 0;  // a fraction 0 ... 1; degrees Celsius for cpuTemp
    std::int64_t durationSeconds = 0;
    bool enabled = false;

    // "＞ 90%", "＜ 20%", "＞ 95°C": rounded to the nearest percent or degree.
    std::string thresholdText() const;

    // The five built-in rules, all disabled; built once per process (same identifiers).
    static const std::vector<AlertRule>& defaults();

    nlohmann::json toJson() const;
    // Absent when a key is missing, has the wrong type or names no metric / comparison.
    static std::optional<AlertRule> fromJson(const nlohmann::json& object);

    friend bool operator==(const AlertRule&, const AlertRule&) = default;
};

// A measured value in a rule's unit as text: "93%" for fractions, "97°C" for temperatures.
std::string alertValueText(AlertMetric metric, double value);

} // namespace ovra
