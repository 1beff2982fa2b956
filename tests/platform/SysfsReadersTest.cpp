/*
 * Runs the sysfs readers for sensors, power supplies, graphics cards and CPU frequencies on small
 * trees written into a temporary directory, which each reader takes as its root. The files hold
 * the kernel's raw text, trailing newline included, so the checks cover parsing and unit
 * conversion as well as discovery. Files left out on purpose show that a missing attribute yields
 * an empty optional rather than a zero.
 */
#include "platform/kernel/CpuFreq.h"
#include "platform/kernel/DrmDevices.h"
#include "platform/kernel/Hwmon.h"
#include "platform/kernel/PowerSupplies.h"
#include "testkit/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>

using namespace ovra;
using ovra::test::TempDir;

TEST(Hwmon, DiscoversChipsOnceAndSkipsUnsupportedAttributes) {
    TempDir d;
    d.write("sys/class/hwmon/hwmon0/name", "coretemp\n");
    // Thousandths of a degree: 55000 must come out as 55.0.
    d.write("sys/class/hwmon/hwmon0/temp1_input", "55000\n");
    d.write("sys/class/hwmon/hwmon0/temp1_label", "Package id 0\n");
    d.write("sys/class/hwmon/hwmon0/temp2_input", ""); // a sleeping sensor reads nothing
    d.write("sys/class/hwmon/hwmon1/name", "thinkpad\n");
    d.write("sys/class/hwmon/hwmon1/fan1_input", "2400\n");
    d.write("sys/class/hwmon/hwmon1/fan1_max", "6000\n");
    // The same chip reached twice is read once.
    std::filesystem::create_directory_symlink(d / "sys/class/hwmon/hwmon1", d / "sys/class/hwmon/hwmon9");
    Hwmon h(d.path());
    auto temps = h.temperatures();
    // temp2 exists but is empty, so it gives no reading at all instead of 0 degrees.
    ASSERT_EQ(temps.size(), 1u);
    EXPECT_EQ(temps[0].chip, "coretemp");
    EXPECT_EQ(temps[0].label, "Package id 0");
    EXPECT_DOUBLE_EQ(temps[0].celsius, 55.0);
    auto fans = h.fans();
    // hwmon1 and its link hwmon9 resolve to one directory, so its fan must not be listed twice.
    ASSERT_EQ(fans.size(), 1u);
    EXPECT_EQ(fans[0].rpm, 2400.0);
    EXPECT_EQ(fans[0].maximum, 6000.0);
    EXPECT_FALSE(fans[0].minimum);
    // Cached paths are polled: a new value shows, a new chip does not.
    d.write("sys/class/hwmon/hwmon0/temp1_input", "61500\n");
    // Written after the first read, when the chip list is already fixed, so this sensor must stay
    // out of the second result.
    d.write("sys/class/hwmon/hwmon3/name", "late\n");
    d.write("sys/class/hwmon/hwmon3/temp1_input", "30000\n");
    temps = h.temperatures();
    ASSERT_EQ(temps.size(), 1u);
    EXPECT_DOUBLE_EQ(temps[0].celsius, 61.5);
}

TEST(PowerSupplies, ReadsBatteryAndMains) {
    TempDir d;
    d.writeTree({
        {"sys/class/power_supply/AC/type", "Mains\n"},
        {"sys/class/power_supply/AC/online", "1\n"},
        {"sys/class/power_supply/BAT0/type", "Battery\n"},
        {"sys/class/power_supply/BAT0/status", "Charging\n"},
        {"sys/class/power_supply/BAT0/energy_now", "30000000\n"},
        {"sys/class/power_supply/BAT0/energy_full", "50000000\n"},
        {"sys/class/power_supply/hidpp_battery_0/type", "Battery\n"},
        {"sys/class/power_supply/hidpp_battery_0/scope", "Device\n"},
    });
    auto list = PowerSupplies(d.path()).read();
    // The checks below go by position and rely on the order AC, BAT0, hidpp_battery_0.
    ASSERT_EQ(list.size(), 3u);
    EXPECT_TRUE(list[0].isExternalSource());
    EXPECT_EQ(list[0].online, true);
    EXPECT_TRUE(list[1].isSystemBattery());
    EXPECT_EQ(list[1].energyFull, 50000000);
    EXPECT_FALSE(list[1].capacity);
    // Its type is Battery too, but the scope Device marks it as the battery of a peripheral, which
    // must not count as the machine's own.
    EXPECT_FALSE(list[2].isSystemBattery());
    EXPECT_TRUE(PowerSupplies(d / "none").read().empty());
}

TEST(DrmDevices, CardsWithoutConnectors) {
    TempDir d;
    d.writeTree({
        {"sys/class/drm/card0/device/uevent", "DRIVER=amdgpu\nPCI_SLOT_NAME=0000:03:00.0\n"},
        {"sys/class/drm/card0/device/vendor", "0x1002\n"},
        {"sys/class/drm/card0/device/gpu_busy_percent", "37\n"},
        {"sys/class/drm/card0/device/mem_info_vram_used", "123456\n"},
    });
    // Connectors and render nodes share the directory with the cards; neither may be counted as a
    // card.
    d.mkdir("sys/class/drm/card0-eDP-1");
    d.mkdir("sys/class/drm/renderD128");
    auto cards = DrmDevices(d.path()).cards();
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(cards[0].driver, "amdgpu");
    EXPECT_EQ(cards[0].vendorId, 0x1002u);
    EXPECT_EQ(cards[0].busyPercent, 37.0);
    EXPECT_EQ(cards[0].vramUsed, 123456);
    EXPECT_FALSE(cards[0].vramTotal);
}

TEST(CpuFreq, HybridListsAndResidencies) {
    TempDir d;
    d.write("sys/devices/cpu_core/cpus", "0-3\n");
    d.write("sys/devices/cpu_atom/cpus", "4-7\n");
    d.mkdir("sys/devices/system/cpu/cpu0");
    // Makes the CPU numbers non-contiguous and two digits long, while cpufreq beside it starts
    // with "cpu" but has no number and must be skipped.
    d.mkdir("sys/devices/system/cpu/cpu10");
    d.mkdir("sys/devices/system/cpu/cpufreq");
    // Each line pairs a frequency in kHz with the time spent at it, so the second line reads back
    // as {3000000, 50}.
    d.write("sys/devices/system/cpu/cpu0/cpufreq/stats/time_in_state", "800000 100\n3000000 50\n");
    d.write("sys/devices/system/cpu/cpu0/cpufreq/scaling_cur_freq", "2400000\n");
    CpuFreq f(d.path());
    EXPECT_EQ(f.cpus(), (std::vector<int>{0, 10}));
    EXPECT_EQ(f.performanceCpus(), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(f.efficiencyCpus().size(), 4u);
    auto t = f.timeInState(0);
    ASSERT_TRUE(t);
    EXPECT_EQ((*t)[1].first, 3000000u);
    EXPECT_EQ((*t)[1].second, 50u);
    EXPECT_EQ(f.currentKHz(0), 2400000u);
    // cpu10 has a directory but no cpufreq files, so both lookups are empty although cpus() lists
    // it.
    EXPECT_FALSE(f.timeInState(10));
    EXPECT_FALSE(f.currentKHz(10));
}
