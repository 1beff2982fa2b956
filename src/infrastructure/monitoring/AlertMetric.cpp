/*
 * Translates metrics and comparisons to their raw names and display texts, and raw names back to
 * enum values. For metrics a single table serves both directions, so a new metric needs a row here
 * as well as its enumerator.
 */
#include "infrastructure/monitoring/AlertMetric.h"

namespace ovra {

namespace {

struct MetricRow {
    AlertMetric metric;
    std::string_view raw;
    std::string_view title;
    std::string_view unit;
};

constexpr MetricRow kMetrics[] = {
    {AlertMetric::cpu, "cpu", "处理器占用", "%"},       {AlertMetric::memory, "memory", "内存占用", "%"},
    {AlertMetric::disk, "disk", "磁盘占用", "%"},       {AlertMetric::gpu, "gpu", "GPU 占用", "%"},
    {AlertMetric::battery, "battery", "电池电量", "%"}, {AlertMetric::cpuTemp, "cpuTemp", "处理器温度", "°C"},
};

const MetricRow& row(AlertMetric m) {
    for (const auto& r : kMetrics)
        if (r.metric == m) return r;
    // An enumerator without a row would take the name, title and unit of the first row, cpu.
    return kMetrics[0];
}

} // namespace

std::string_view rawValue(AlertMetric metric) { return row(metric).raw; }
std::string_view title(AlertMetric metric) { return row(metric).title; }
std::string_view unit(AlertMetric metric) { return row(metric).unit; }

// The match is exact, case included: "cpuTemp" is found, "cputemp" gives nothing.
// AlertRule::fromJson relies on the empty result to refuse a rule.
std::optional<AlertMetric> alertMetricFromRawValue(std::string_view raw) {
    for (const auto& r : kMetrics)
        if (r.raw == raw) return r.metric;
    return std::nullopt;
}

// Tests for above alone, so a further comparison would read as "below" here and in symbol.
std::string_view rawValue(AlertComparison c) { return c == AlertComparison::above ? "above" : "below"; }
std::string_view symbol(AlertComparison c) { return c == AlertComparison::above ? "＞" : "＜"; }

std::optional<AlertComparison> alertComparisonFromRawValue(std::string_view raw) {
    if (raw == "above") return AlertComparison::above;
    if (raw == "below") return AlertComparison::below;
    return std::nullopt;
}

} // namespace ovra
