/*
 * Creates alert rules, formats their limits and converts them to and from JSON. The user's input
 * passes through make and stored records through fromJson; both refuse a non-finite threshold.
 * Writing uses the raw names from AlertMetric, and reading looks the same names up again, so the
 * two directions must change together.
 */
#include "infrastructure/monitoring/AlertRule.h"

#include "common/Format.h"
#include "common/Uuid.h"

#include <cmath>
#include <nlohmann/json.hpp>

namespace ovra {

namespace {

// Whole percent of a fraction, rounded half away from zero: 0.29 is 29%, not the 28 its
// binary hundredfold would truncate to. Non-finite values print as the formatter shows them.
std::string percentText(double fraction) {
    // A fraction of -0.001 becomes -0.1 and rounds to -0, which would otherwise print with a minus
    // sign.
    return formatFixed(std::round(fraction * 100.0) + 0.0, 0) + "%"; // + 0.0 turns -0 into 0
}

// Accepts a duration written as an integer or as a float without a fraction: 20 and 20.0 both give
// 20, while 20.5 and non-numbers give nothing.
std::optional<std::int64_t> wholeNumber(const nlohmann::json& v) {
    if (v.is_number_integer()) {
        // An unsigned value above INT64_MAX would turn negative when read as int64, so it is
        // refused first.
        if (v.is_number_unsigned() && v.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
        return v.get<std::int64_t>();
    }
    if (v.is_number_float()) {
        const double d = v.get<double>();
        // The bound lies just below 2^63 (about 9.223e18), which keeps the cast within int64
        // range.
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.2e18) return static_cast<std::int64_t>(d);
    }
    return std::nullopt;
}

} // namespace

std::string alertValueText(AlertMetric metric, double value) {
    if (metric == AlertMetric::cpuTemp) return formatFixed(value, 0) + "°C";
    return percentText(value);
}

std::string AlertRule::thresholdText() const { return std::string(symbol(comparison)) + " " + alertValueText(metric, threshold); }

// Checks the threshold alone. A duration of zero or less is accepted and lets the rule fire on the
// first breaching evaluation.
std::optional<AlertRule> AlertRule::make(std::string id, AlertMetric metric, AlertComparison comparison, double threshold,
                                         std::int64_t durationSeconds, bool enabled) {
    if (!std::isfinite(threshold)) return std::nullopt;
    return AlertRule{std::move(id), metric, comparison, threshold, durationSeconds, enabled};
}

bool AlertRule::hasFiniteThreshold() const { return std::isfinite(threshold); }

const std::vector<AlertRule>& AlertRule::defaults() {
    // The identifiers are random, so building the list once keeps them equal across calls within a
    // process; they differ in the next process unless the rules were saved.
    static const std::vector<AlertRule> rules = [] {
        auto make = [](AlertMetric m, AlertComparison c, double t, std::int64_t d) {
            return AlertRule{Uuid::random().text(), m, c, t, d, false};
        };
        return std::vector<AlertRule>{
            make(AlertMetric::cpu, AlertComparison::above, 0.9, 20),
            make(AlertMetric::memory, AlertComparison::above, 0.9, 20),
            make(AlertMetric::disk, AlertComparison::above, 0.92, 0),
            make(AlertMetric::battery, AlertComparison::below, 0.2, 0),
            make(AlertMetric::cpuTemp, AlertComparison::above, 95.0, 10),
        };
    }();
    return rules;
}

// Stores the metric and comparison by name rather than number, so reordering the enumerators
// leaves stored rules readable.
nlohmann::json AlertRule::toJson() const {
    return nlohmann::json{
        {"id", id},
        {"metric", std::string(rawValue(metric))},
        {"comparison", std::string(rawValue(comparison))},
        {"threshold", std::isfinite(threshold) ? nlohmann::json(threshold) : nlohmann::json()},
        {"durationSeconds", durationSeconds},
        {"enabled", enabled},
    };
}

std::optional<AlertRule> AlertRule::fromJson(const nlohmann::json& o) {
    if (!o.is_object()) return std::nullopt;
    const auto id = o.find("id");
    const auto metric = o.find("metric");
    const auto comparison = o.find("comparison");
    const auto threshold = o.find("threshold");
    const auto duration = o.find("durationSeconds");
    const auto enabled = o.find("enabled");
    if (id == o.end() || metric == o.end() || comparison == o.end() || threshold == o.end() || duration == o.end() ||
        enabled == o.end())
        return std::nullopt;
    // These checks must precede the get calls below, which throw on a value of another type. The
    // duration is missing here because wholeNumber checks its type itself.
    if (!id->is_string() || !metric->is_string() || !comparison->is_string() || !threshold->is_number() || !enabled->is_boolean())
        return std::nullopt;
    const auto m = alertMetricFromRawValue(metric->get<std::string>());
    const auto c = alertComparisonFromRawValue(comparison->get<std::string>());
    const auto d = wholeNumber(*duration);
    if (!m || !c || !d) return std::nullopt;
    // A number too large for a double parses as infinite.
    if (!std::isfinite(threshold->get<double>())) return std::nullopt;
    return AlertRule{id->get<std::string>(), *m, *c, threshold->get<double>(), *d, enabled->get<bool>()};
}

} // namespace ovra
