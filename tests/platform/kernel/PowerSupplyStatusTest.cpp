/*
 * Checks the lean power supply reading in two ways. First it is set against the full reading of
 * the same fixture tree, supply by supply, including which figures it must leave empty. Then one
 * reader is kept across changes to the tree, with a clock moved by hand, to pin down which changes
 * show at once and which wait for the next listing of the folder.
 */
#include "platform/kernel/PowerSupplyStatus.h"
#include "testkit/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

using namespace ovra;
using ovra::test::TempDir;
using namespace std::chrono_literals;

namespace {
using Files = std::vector<std::pair<std::string, std::string>>; // below sys/class/power_supply/

// Makes the folder even for an empty list and ends each text with a newline, as sysfs does. It can
// be called again on the same tree to add supplies or change figures.
void writeSupplies(const TempDir& d, const Files& files) {
    d.mkdir("sys/class/power_supply");
    for (const auto& [rel, text] : files) d.write("sys/class/power_supply/" + rel, text + "\n");
}

std::vector<std::string> names(const std::vector<PowerSupplyInfo>& list) {
    std::vector<std::string> out;
    for (const auto& p : list) out.push_back(p.name);
    return out;
}
} // namespace

// The lean reading gives what the full one gives for the figures it keeps: the supplies, the
// sources' online state and the first system battery's status and charge.
TEST(PowerSupplyStatus, TheFiguresOfTheFullReading) {
    // Every case starts from this battery, which has a voltage but no charge figure; each case
    // adds its own.
    const Files base = {{"BAT0/type", "Battery"}, {"BAT0/status", "Discharging"}, {"BAT0/voltage_now", "16500000"}};
    struct Case {
        const char* name;
        Files files;
    };
    // The charge comes from the first source that works: capacity, then the energy pair, then the
    // charge pair. An unreadable capacity such as "n/a" counts as missing, and so does a pair with
    // only one half, as where energy_now stands without energy_full.
    const std::vector<Case> cases = {
        {"capacity", {{"BAT0/capacity", "57"}, {"BAT0/energy_now", "1"}, {"BAT0/energy_full", "2"}}},
        {"energy without a capacity", {{"BAT0/energy_now", "29241000"}, {"BAT0/energy_full", "51300000"}}},
        {"energy where the capacity is unreadable",
         {{"BAT0/capacity", "n/a"}, {"BAT0/energy_now", "3"}, {"BAT0/energy_full", "4"}}},
        {"charge", {{"BAT0/charge_now", "1"}, {"BAT0/charge_full", "3"}}},
        {"charge where energy lacks its full figure",
         {{"BAT0/energy_now", "9"}, {"BAT0/charge_now", "1"}, {"BAT0/charge_full", "8"}}},
        {"mains online", {{"AC/type", "Mains"}, {"AC/online", "1"}, {"BAT0/capacity", "80"}}},
        {"USB-C sources online and off",
         {{"ucsi-source-psy-USBC000:001/type", "USB"},
          {"ucsi-source-psy-USBC000:001/online", "0"},
          {"ucsi-source-psy-USBC000:002/type", "USB"},
          {"ucsi-source-psy-USBC000:002/online", "1"},
          {"ucsi-source-psy-USBC000:002/voltage_now", "20000000"}}},
        {"a source without an online file", {{"AC/type", "Mains"}}},
        {"a peripheral's battery and a second battery",
         {{"BAT1/type", "Battery"},
          {"BAT1/capacity", "12"},
          {"BAT1/status", "Charging"},
          {"hidpp_battery_0/type", "Battery"},
          {"hidpp_battery_0/scope", "Device"},
          {"hidpp_battery_0/capacity", "90"}}},
        {"a folder that is no supply", {{"weird/capacity", "5"}}},
    };
    for (const auto& c : cases) {
        TempDir d;
        writeSupplies(d, base);
        writeSupplies(d, c.files);
        const auto full = PowerSupplies(d.path()).read();
        const auto lean = PowerSupplyStatus(d.path()).read();
        // Compares order as well as names, and ends the test on a difference, so that the index
        // below fits both lists.
        ASSERT_EQ(names(lean), names(full)) << c.name;
        bool battery = false;
        for (std::size_t i = 0; i < full.size(); ++i) {
            const auto &f = full[i], &l = lean[i];
            EXPECT_EQ(l.type, f.type) << c.name;
            EXPECT_EQ(l.scope, f.scope) << c.name;
            // Only external sources carry an online state in the lean reading; for the others it
            // must be unset whatever the full reading says.
            EXPECT_EQ(l.online, f.isExternalSource() ? f.online : std::nullopt) << c.name << " " << f.name;
            EXPECT_FALSE(l.voltageNow) << c.name;
            // The exchange gives false for the first system battery and marks it as seen, so only
            // that one goes on to the comparison below. With BAT0, BAT1 and the peripheral's
            // battery, the last two must come back without status and capacity. The order of the
            // test matters: a supply that is no system battery must not set the mark.
            if (!f.isSystemBattery() || std::exchange(battery, true)) {
                EXPECT_EQ(l.status, "") << c.name << " " << f.name;
                EXPECT_FALSE(l.capacity) << c.name << " " << f.name;
                continue;
            }
            EXPECT_EQ(l.status, f.status) << c.name;
            EXPECT_EQ(l.capacity, f.capacity) << c.name;
            // The checks stop at the first source that gives a charge, since the lean reading need
            // not fill in the later ones. With a capacity of 57, the energy figures are not
            // compared.
            if (f.capacity) continue;
            EXPECT_EQ(l.energyNow, f.energyNow) << c.name;
            EXPECT_EQ(l.energyFull, f.energyFull) << c.name;
            if (f.energyNow && f.energyFull) continue;
            EXPECT_EQ(l.chargeNow, f.chargeNow) << c.name;
            EXPECT_EQ(l.chargeFull, f.chargeFull) << c.name;
        }
    }
}

TEST(PowerSupplyStatus, AnUnpluggedSupplyGoesAtOnceAndANewOneShowsAfterThePeriod) {
    TempDir d;
    writeSupplies(d, {{"AC/type", "Mains"},
                      {"AC/online", "0"},
                      {"BAT0/type", "Battery"},
                      {"BAT0/status", "Discharging"},
                      {"BAT0/capacity", "57"},
                      {"ucsi-source-psy-1/type", "USB"},
                      {"ucsi-source-psy-1/online", "1"}});
    // Captured by reference below, so each addition moves the reader's time.
    PowerSupplyStatus::Clock::time_point now{std::chrono::seconds(1000)};
    PowerSupplyStatus status(d.path(), [&now] { return now; });
    auto list = status.read();
    ASSERT_EQ(names(list), (std::vector<std::string>{"AC", "BAT0", "ucsi-source-psy-1"}));
    EXPECT_EQ(list[2].online, true);

    // The figures change between listings.
    writeSupplies(d, {{"BAT0/capacity", "56"}, {"BAT0/status", "Charging"}, {"AC/online", "1"}});
    // Well within the period: values are read anew although the folder is not due to be listed.
    now += 1s;
    list = status.read();
    EXPECT_EQ(list[0].online, true);
    EXPECT_EQ(list[1].capacity, 56);
    EXPECT_EQ(list[1].status, "Charging");

    // An unplugged charger goes at once, a new one waits for the period.
    std::filesystem::remove_all(d / "sys/class/power_supply/ucsi-source-psy-1");
    // This reading, at 1002 s, finds a listed supply gone.
    now += 1s;
    EXPECT_EQ(names(status.read()), (std::vector<std::string>{"AC", "BAT0"}));
    writeSupplies(d, {{"ucsi-source-psy-2/type", "USB"}, {"ucsi-source-psy-2/online", "1"}});
    // The period counts from the reading that missed the charger, not from the first one at 1000
    // s. The time is now 1001 s plus the period, which would already be past a count from the
    // first reading, yet the new charger must not show.
    now += PowerSupplyStatus::relistPeriod - 1s;
    EXPECT_EQ(names(status.read()), (std::vector<std::string>{"AC", "BAT0"}));
    now += 1s;
    list = status.read();
    ASSERT_EQ(names(list), (std::vector<std::string>{"AC", "BAT0", "ucsi-source-psy-2"}));
    EXPECT_EQ(list[2].online, true);

    // A battery taken out: the next one speaks for the machine at once.
    writeSupplies(d, {{"BAT1/type", "Battery"}, {"BAT1/status", "Full"}, {"BAT1/capacity", "100"}});
    // The new battery was written just one second after the last listing, so on its own it would
    // have to wait. The loss of BAT0 brings the new listing forward, and BAT1, now the first
    // system battery, gets its status and charge in the same reading.
    std::filesystem::remove_all(d / "sys/class/power_supply/BAT0");
    now += 1s;
    list = status.read();
    ASSERT_EQ(names(list), (std::vector<std::string>{"AC", "BAT1", "ucsi-source-psy-2"}));
    EXPECT_EQ(list[1].capacity, 100);
    EXPECT_EQ(list[1].status, "Full");
}
