#pragma once
// Temperatures and fans as plain records: hwmon chips below an injectable root, each sensor
// classified by its chip's driver and, failing that, by its name. Thread-safe; the hwmon
// files are discovered on first use and again every Hwmon::rediscoverPeriod, and polled
// through kept descriptors in between.
#include "platform/kernel/Hwmon.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ovra {

struct TempReading {
    enum class Category { cpu, gpu, ssd, battery, ambient, other };
    std::string id;     // the sensor's raw name
    std::string name;   // the name to show
    double celsius = 0; // not finite when the sensor gave no usable value
    Category category = Category::other;

    bool hasValue() const;
};

// The order of sensor lists: warmest first, readings without a value after every real one.
// A strict weak order, so std::stable_sort keeps ties (and missing values) in found order.
bool warmerFirst(const TempReading& a, const TempReading& b);

std::string_view rawValue(TempReading::Category c);
std::optional<TempReading::Category> tempCategoryFromRaw(std::string_view raw);

struct FanInfo {
    int id = 0;
    int rpm = 0;
    std::optional<int> target, minimum, maximum;

    double fraction() const;
    std::optional<double> targetFraction() const;
};

struct TemperatureSummary {
    std::optional<double> cpu;
    std::optional<double> gpu;
};

class SensorReader {
public:
    // `clock` times the rediscovery of the hwmon chips; empty: the steady clock.
    explicit SensorReader(std::filesystem::path root = "/", std::function<Hwmon::Clock::time_point()> clock = {});

    std::vector<TempReading> temperatures();
    std::vector<FanInfo> fans();
    TemperatureSummary summary();
    // Speed of fan 0 when it reports a valid speed.
    std::optional<int> fanRPM();

    // The category of a sensor by its name alone (case-insensitive substring rules).
    static TempReading::Category classify(std::string_view name);
    // The category of a hwmon chip's driver, when the driver says what it measures.
    static std::optional<TempReading::Category> classifyChip(std::string_view chip);

private:
    Hwmon hwmon_;
};

} // namespace ovra
