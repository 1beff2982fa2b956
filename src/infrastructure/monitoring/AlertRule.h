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
    double threshold = 0; // a fraction 0 ... 1; degrees Celsius for cpuTemp
    std::int64_t durationSeconds = 0;
    bool enabled = false;

    // "＞ 90%", "＜ 20%", "＞ 95°C": rounded to the nearest percent or degree.
    std::string thresholdText() const;

    // A rule as the user makes it; absent when the threshold is not a finite number (a NaN
    // or infinite limit cannot be stored and would never mean what the user set).
    static std::optional<AlertRule> make(std::string id, AlertMetric metric, AlertComparison comparison, double threshold,
                                         std::int64_t durationSeconds, bool enabled);
    bool hasFiniteThreshold() const;

    // The five built-in rules, all disabled; built once per process (same identifiers).
    static const std::vector<AlertRule>& defaults();

    nlohmann::json toJson() const;
    // A non-finite threshold is written as null, which reads back as no rule.
    // Absent when a key is missing, has the wrong type, names no metric / comparison, or the
    // threshold is not finite.
    static std::optional<AlertRule> fromJson(const nlohmann::json& object);

    friend bool operator==(const AlertRule&, const AlertRule&) = default;
};

// A measured value in a rule's unit as text: "93%" for fractions, "97°C" for temperatures.
std::string alertValueText(AlertMetric metric, double value);

} // namespace ovra
