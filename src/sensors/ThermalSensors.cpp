/*
 * Filters raw readings in input order and packs the usable ones without gaps into the caller's
 * array.
 */
#include "sensors/ThermalSensors.h"

#include "common/Format.h"

#include <cmath>
#include <cstring>

namespace ovra::sensors {

int copyThermalSensors(std::span<const RawThermalSensor> sensors, OvraTempSensor* out, int max) {
    if (!out || max <= 0) return 0;
    int count = 0;
    for (std::size_t i = 0; i < sensors.size() && count < max; ++i) {
        const auto& s = sensors[i];
        if (!s.celsius) continue;
        const double v = *s.celsius;
        // Written as a negated range so that NaN, which fails both comparisons, is skipped too.
        if (!(v > 0.0 && v <= 200.0)) continue;
        std::string name = s.product.value_or("");
        // Uses the input position, not the record's: if sensor 0 has no reading, an unnamed sensor
        // 1 becomes "Sensor 1" in record 0.
        if (name.empty()) name = "Sensor " + formatInt(static_cast<std::int64_t>(i));
        OvraTempSensor& r = out[count];
        std::memset(r.name, 0, sizeof r.name);
        std::memcpy(r.name, name.data(), std::min<std::size_t>(name.size(), sizeof r.name - 1));
        r.celsius = v;
        ++count;
    }
    return count;
}

} // namespace ovra::sensors
