/*
 * Turns raw hwmon values into temperature and fan records. temperatures() builds a name for each
 * sensor, passes the list through copyThermalSensors() into fixed-size records, then settles each
 * category by the chip's driver first and the name second. summary() averages a new list on each
 * call. Fans take a separate path through the validity checks of the sensors code, where a
 * rejected speed drops the fan but a rejected limit or target only leaves that field empty.
 */
#include "infrastructure/monitoring/SensorReader.h"

#include "common/Text.h"
#include "sensors/SmcDecode.h"
#include "sensors/ThermalSensors.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

namespace ovra {

bool TempReading::hasValue() const { return std::isfinite(celsius); }

bool warmerFirst(const TempReading& a, const TempReading& b) {
    if (a.hasValue() != b.hasValue()) return a.hasValue();
    // Two readings without a value compare false both ways and so count as ties; NaN never reaches
    // the comparison.
    return a.hasValue() && a.celsius > b.celsius;
}

std::string_view rawValue(TempReading::Category c) {
    switch (c) {
    case TempReading::Category::cpu: return "cpu";
    case TempReading::Category::gpu: return "gpu";
    case TempReading::Category::ssd: return "ssd";
    case TempReading::Category::battery: return "battery";
    case TempReading::Category::ambient: return "ambient";
    case TempReading::Category::other: return "other";
    }
    return "other";
}

// Compares against rawValue() itself, so the two directions cannot drift apart, but a new category
// must also be added to this list. The match is exact, including case.
std::optional<TempReading::Category> tempCategoryFromRaw(std::string_view raw) {
    using C = TempReading::Category;
    for (auto c : {C::cpu, C::gpu, C::ssd, C::battery, C::ambient, C::other})
        if (rawValue(c) == raw) return c;
    return std::nullopt;
}

namespace {
double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }
} // namespace

double FanInfo::fraction() const {
    // An unknown or empty range gives 0 and also keeps the division below from a zero divisor.
    // With limits 1000 and 5000, 2000 rpm gives 0.25, and a speed below 1000 is clamped to 0.
    if (!minimum || !maximum || *minimum >= *maximum) return 0;
    return clamp01(static_cast<double>(rpm - *minimum) / static_cast<double>(*maximum - *minimum));
}

std::optional<double> FanInfo::targetFraction() const {
    // Absent rather than 0, so a caller can tell an unknown target from one set at the minimum.
    if (!target || !minimum || !maximum || *minimum >= *maximum) return std::nullopt;
    return clamp01(static_cast<double>(*target - *minimum) / static_cast<double>(*maximum - *minimum));
}

SensorReader::SensorReader(std::filesystem::path root, std::function<Hwmon::Clock::time_point()> clock)
    : hwmon_(std::move(root), std::move(clock)) {}

TempReading::Category SensorReader::classify(std::string_view name) {
    using C = TempReading::Category;
    const std::string lower = asciiLower(name);
    auto has = [&](std::initializer_list<std::string_view> texts) {
        return std::any_of(texts.begin(), texts.end(), [&](std::string_view t) { return lower.find(t) != std::string::npos; });
    };
    // The rules run from top to bottom and the first match wins: a name with both "performance"
    // and "gpu" is a cpu sensor, so reordering these lines changes results.
    if (has({"tp", "cpu", "pmu tdie", "efficiency", "performance"})) return C::cpu;
    if (has({"tg", "gpu"})) return C::gpu;
    if (has({"ssd", "nand", "flash"})) return C::ssd;
    if (has({"batt", "gas gauge"})) return C::battery;
    if (has({"ambient", "skin"})) return C::ambient;
    return C::other;
}

// Category::other is a definite answer here and stops the search, while nullopt sends
// temperatures() on to the name rules. This matters for a name such as "nvme Composite", which
// matches no name rule but is an ssd by its driver.
std::optional<TempReading::Category> SensorReader::classifyChip(std::string_view chip) {
    using C = TempReading::Category;
    static const std::map<std::string_view, C> drivers = {
        {"coretemp", C::cpu},        {"k10temp", C::cpu},     {"k8temp", C::cpu},
        {"zenpower", C::cpu},        {"cpu_thermal", C::cpu}, {"soc_thermal", C::cpu},
        {"x86_pkg_temp", C::cpu},    {"amdgpu", C::gpu},      {"radeon", C::gpu},
        {"nouveau", C::gpu},         {"i915", C::gpu},        {"xe", C::gpu},
        {"gpu_thermal", C::gpu},     {"nvme", C::ssd},        {"drivetemp", C::ssd},
        {"BAT0", C::battery},        {"BAT1", C::battery},    {"battery", C::battery},
        {"sbs_battery", C::battery}, {"acpitz", C::ambient},  {"thinkpad", C::ambient},
        {"dell_smm", C::ambient},    {"iwlwifi_1", C::other}, {"pch_cannonlake", C::other},
        {"pch_skylake", C::other},
    };
    if (auto it = drivers.find(chip); it != drivers.end()) return it->second;
    if (startsWith(chip, "pch_") || startsWith(chip, "iwlwifi") || startsWith(chip, "mt7")) return C::other;
    // Catches batteries the table does not list, such as "BAT2".
    if (startsWith(chip, "BAT")) return C::battery;
    return std::nullopt;
}

std::vector<TempReading> SensorReader::temperatures() {
    const auto raw = hwmon_.temperatures();
    std::vector<sensors::RawThermalSensor> sources;
    std::map<std::string, std::string> chipOfName;
    sources.reserve(raw.size());
    for (const auto& t : raw) {
        // Without a label the part of the id after its last slash stands in. If the id has no
        // slash, npos + 1 wraps to 0 and the whole id is used.
        std::string name = t.chip + " " + (t.label.empty() ? t.id.substr(t.id.rfind('/') + 1) : t.label);
        // The records filled below are read back by name and carry no chip, so this map leads from
        // the name to its driver. When a name occurs twice, the first chip is kept.
        chipOfName.emplace(name, t.chip);
        sources.push_back({name, t.celsius});
    }
    std::array<sensors::OvraTempSensor, 128> records{};
    const int n = sensors::copyThermalSensors(sources, records.data(), static_cast<int>(records.size()));
    std::vector<TempReading> out;
    for (int i = 0; i < n; ++i) {
        const auto& r = records[static_cast<std::size_t>(i)];
        const std::string rawName = ovraStringFromNullTerminated(std::span<const char>(r.name, sizeof r.name));
        if (rawName.empty()) continue;
        std::string display = rawName;
        // Removes every "PMU " from the shown name only; the id keeps the raw name, which the chip
        // lookup below also needs.
        for (std::size_t at; (at = display.find("PMU ")) != std::string::npos;) display.erase(at, 4);
        auto chip = chipOfName.find(rawName);
        std::optional<TempReading::Category> category;
        if (chip != chipOfName.end()) category = classifyChip(chip->second);
        // The name decides when the driver is unknown or the record's name is not found in the
        // map.
        out.push_back({rawName, display, r.celsius, category.value_or(classify(rawName))});
    }
    return out;
}

TemperatureSummary SensorReader::summary() {
    double cpu = 0, gpu = 0;
    int nc = 0, ng = 0;
    for (const auto& t : temperatures()) {
        if (t.category == TempReading::Category::cpu) {
            cpu += t.celsius;
            ++nc;
        }
        if (t.category == TempReading::Category::gpu) {
            gpu += t.celsius;
            ++ng;
        }
    }
    TemperatureSummary s;
    // A plain mean, so cpu sensors at 40 and 50 give 45. With no sensor of the kind the field
    // stays absent instead of dividing by zero.
    if (nc) s.cpu = cpu / nc;
    if (ng) s.gpu = gpu / ng;
    return s;
}

std::vector<FanInfo> SensorReader::fans() {
    std::vector<FanInfo> out;
    for (const auto& f : hwmon_.fans()) {
        // A fan without a speed reading is left out rather than shown as standing still.
        if (!f.rpm) continue;
        auto rpm = sensors::validFanSpeed(*f.rpm);
        if (!rpm) continue;
        auto value = [](const std::optional<double>& v) -> std::optional<int> {
            return v ? sensors::validFanValue(*v) : std::nullopt;
        };
        out.push_back({f.index, *rpm, value(f.target), value(f.minimum), value(f.maximum)});
    }
    return out;
}

std::optional<int> SensorReader::fanRPM() {
    // Asks for the one fan directly instead of building the whole list, then applies the same
    // speed check as fans().
    const auto rpm = hwmon_.firstFanRPM();
    if (!rpm) return std::nullopt;
    return sensors::validFanSpeed(*rpm);
}

} // namespace ovra
