#pragma once
// Turns raw temperature sensors into the fixed-size records the sensor reader consumes:
// keeps 0 < celsius <= 200, names a sensor without a name "Sensor <position>", cuts names to
// 95 bytes, stops at `max` records.
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ovra::sensors {

struct OvraTempSensor {
    char name[96] = {};
    double celsius = 0;
};

struct RawThermalSensor {
    std::optional<std::string> product; // the sensor's name, when it has one
    std::optional<double> celsius;      // absent when the sensor gave no reading
};

// Number of records filled, 0..max; 0 when `out` is empty or max <= 0.
int copyThermalSensors(std::span<const RawThermalSensor> sensors, OvraTempSensor* out, int max);

} // namespace ovra::sensors
