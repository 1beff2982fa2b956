/*
 * Checks how ThermalZones turns the temperatures and trip points below a TempDir root into one
 * state: 0 when no counted trip point is reached, 1 for passive, 2 for hot, 3 for critical, and
 * nothing when no zone can be judged. The first test builds a new object for each row of a table.
 * The second keeps one object and moves its clock by hand, which separates what is read on each
 * call from what is held until relistPeriod has passed.
 */
#include "platform/kernel/ThermalZones.h"
#include "testkit/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace ovra;
using ovra::test::TempDir;
using namespace std::chrono_literals;

namespace {
// The test's lambda captures this by reference, so changing now moves the time ThermalZones sees.
// Declare it before the zones object, so that it outlives it.
struct FakeClock {
    ThermalZones::Clock::time_point now{std::chrono::seconds(1000)};
};

// Calling it again with the same index replaces the trip point. The temperature is text so that a
// case can write one that is not a number.
void writeTrip(const TempDir& d, const std::string& zone, int index, const std::string& type, const std::string& temp) {
    const std::string trip = "sys/class/thermal/" + zone + "/trip_point_" + std::to_string(index);
    d.write(trip + "_type", type + "\n");
    d.write(trip + "_temp", temp + "\n");
}
} // namespace

TEST(ThermalZones, TheHighestTripPointCrossedInAnyZone) {
    struct Trip {
        const char* type;
        const char* temp;
    };
    struct Case {
        const char* name;
        const char* temp; // of thermal_zone0; none: no temp file
        std::vector<Trip> trips;
        std::optional<int> state;
        bool coolZone = false; // beside it a cool zone with a critical trip point
    };
    // Reaching a trip point counts as crossing it: 90000 at a passive 90000 gives 1. The most
    // severe kind crossed wins wherever it is listed, so 110000 gives 3 with the critical one
    // first or last.
    const Case cases[] = {
        {"below every trip point", "60000", {{"passive", "90000"}, {"hot", "100000"}, {"critical", "105000"}}, 0},
        {"at the passive one", "90000", {{"passive", "90000"}, {"hot", "100000"}, {"critical", "105000"}}, 1},
        {"past the hot one", "101000", {{"passive", "90000"}, {"hot", "100000"}, {"critical", "105000"}}, 2},
        {"past the critical one", "110000", {{"passive", "90000"}, {"hot", "100000"}, {"critical", "105000"}}, 3},
        {"trip points in any order", "110000", {{"critical", "105000"}, {"passive", "90000"}}, 3},
        {"active trip points only say when fans run", "99000", {{"active", "50000"}, {"active", "60000"}}, std::nullopt},
        {"an active trip point before a passive one", "95000", {{"active", "50000"}, {"passive", "90000"}}, 1},
        {"a trip point at zero is unset", "99000", {{"critical", "0"}}, std::nullopt},
        {"a trip point without a temperature", "99000", {{"passive", "x"}, {"hot", "95000"}}, 2},
        {"a zone without a temperature", nullptr, {{"passive", "90000"}}, std::nullopt},
        {"a hot zone without usable trip points beside a cool one", "99000", {{"active", "50000"}}, 0, true},
        {"a hot zone beside a cool one", "99000", {{"passive", "90000"}}, 1, true},
    };
    for (const auto& c : cases) {
        TempDir d;
        d.mkdir("sys/class/thermal/thermal_zone0");
        if (c.temp) d.write("sys/class/thermal/thermal_zone0/temp", std::string(c.temp) + "\n");
        for (std::size_t i = 0; i < c.trips.size(); ++i)
            writeTrip(d, "thermal_zone0", static_cast<int>(i), c.trips[i].type, c.trips[i].temp);
        // At 30000 against a critical 120000 this zone alone gives 0, which turns an otherwise
        // unknown state into a known one but must not hide a hotter zone.
        if (c.coolZone) {
            d.write("sys/class/thermal/thermal_zone1/temp", "30000\n");
            writeTrip(d, "thermal_zone1", 0, "critical", "120000");
        }
        // Not a zone.
        d.write("sys/class/thermal/cooling_device0/cur_state", "3\n");
        EXPECT_EQ(ThermalZones(d.path()).state(), c.state) << c.name;
    }
}

TEST(ThermalZones, TripPointsAndZonesAreListedAgainOnlyAfterThePeriod) {
    TempDir d;
    d.write("sys/class/thermal/thermal_zone0/temp", "80000\n");
    writeTrip(d, "thermal_zone0", 0, "passive", "90000");
    writeTrip(d, "thermal_zone0", 1, "critical", "105000");
    d.write("sys/class/thermal/thermal_zone1/temp", "40000\n");
    writeTrip(d, "thermal_zone1", 0, "hot", "70000");
    FakeClock clock;
    ThermalZones zones(d.path(), [&clock] { return clock.now; });
    EXPECT_EQ(zones.state(), 0);

    // Temperatures are read each time.
    d.write("sys/class/thermal/thermal_zone1/temp", "75000\n");
    clock.now += 1s;
    // 75000 in zone 1 is past its hot trip point at 70000.
    EXPECT_EQ(zones.state(), 2);
    d.write("sys/class/thermal/thermal_zone1/temp", "40000\n");
    d.write("sys/class/thermal/thermal_zone0/temp", "91000\n");
    clock.now += 1s;
    EXPECT_EQ(zones.state(), 1);

    // Trip points changed on disk and a new zone show after the period, not before.
    writeTrip(d, "thermal_zone0", 0, "passive", "95000");
    d.write("sys/class/thermal/thermal_zone2/temp", "110000\n");
    writeTrip(d, "thermal_zone2", 0, "critical", "100000");
    // Two seconds have passed since the first reading, so this stops one second short of the
    // period. The old passive 90000 still applies to 91000, and zone 2, which would give 3, is not
    // yet seen.
    clock.now += ThermalZones::relistPeriod - 3s;
    EXPECT_EQ(zones.state(), 1);
    clock.now += 1s;
    // Exactly one period after the first reading, the new listing brings in zone 2, at 110000 past
    // its critical 100000.
    EXPECT_EQ(zones.state(), 3);

    // A removed zone is left out at once.
    std::filesystem::remove_all(d / "sys/class/thermal/thermal_zone2");
    clock.now += 1s;
    // The passive trip point is now 95000, so 91000 in zone 0 no longer reaches it.
    EXPECT_EQ(zones.state(), 0);
    std::filesystem::remove_all(d / "sys/class/thermal/thermal_zone0");
    std::filesystem::remove_all(d / "sys/class/thermal/thermal_zone1");
    clock.now += 1s;
    EXPECT_EQ(zones.state(), std::nullopt);
    // A fresh listing that finds no zones must agree with the held one whose zones are gone.
    clock.now += ThermalZones::relistPeriod;
    EXPECT_EQ(zones.state(), std::nullopt);
}
