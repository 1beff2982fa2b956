/*
 * Judges the machine's heat in two steps: list() occasionally rebuilds the zones with their trip
 * points, and state() reads each zone's current temperature and compares it with them. The highest
 * level reached in any readable zone is the answer.
 */
#include "platform/kernel/ThermalZones.h"

#include "common/Text.h"
#include "platform/kernel/SysFiles.h"

#include <algorithm>
#include <string>

namespace ovra {

using namespace sysfiles;

ThermalZones::ThermalZones(std::filesystem::path root, std::function<Clock::time_point()> clock)
    : root_(std::move(root)), listing_(relistPeriod, std::move(clock)) {}

void ThermalZones::list() {
    zones_.clear();
    const auto base = under(root_, "/sys/class/thermal");
    for (const auto& name : listNames(base)) {
        if (!startsWith(name, "thermal_zone")) continue;
        const auto zone = base / name;
        std::vector<Trip> trips;
        for (int i = 0; i < 32; ++i) {
            auto type = readLine(zone / ("trip_point_" + std::to_string(i) + "_type"));
            // Trip points are numbered from 0, so the first missing type file ends the zone's
            // list.
            if (!type) break;
            const int level = *type == "critical" ? 3 : *type == "hot" ? 2 : *type == "passive" ? 1 : 0;
            if (level == 0) continue; // active (fan) trip points say nothing about the state
            auto trip = readInt(zone / ("trip_point_" + std::to_string(i) + "_temp"));
            if (!trip || *trip <= 0) continue;
            trips.push_back({level, *trip});
        }
        // Zones without a usable trip point are dropped here, so state() gives none, not 0, when
        // no zone can be judged.
        if (!trips.empty()) zones_.push_back({KeptFile(zone / "temp", smallFileCap), std::move(trips)});
    }
}

std::optional<int> ThermalZones::state() {
    if (listing_.takeIfDue()) list();
    std::optional<int> state;
    for (auto& zone : zones_) {
        const auto temp = firstIntOf(zone.temp.read());
        if (!temp) continue; // a zone removed since the listing, or one that cannot be read now
        int level = 0;
        for (const auto& trip : zone.trips)
            if (*temp >= trip.temp) level = std::max(level, trip.level);
        // One readable zone below its trip points is enough to turn none into 0.
        state = std::max(state.value_or(0), level);
    }
    return state;
}

} // namespace ovra
