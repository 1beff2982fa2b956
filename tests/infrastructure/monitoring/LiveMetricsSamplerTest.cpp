#include "MachineFixture.h"
#include "infrastructure/monitoring/LiveMetricsSampler.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

using namespace ovra;
using namespace ovra::test;
using namespace std::chrono_literals;

namespace {
struct FakeClock {
    LiveMetricsSampler::Clock::time_point now{std::chrono::seconds(1000)};
    void advance(std::chrono::milliseconds d) { now += d; }
};

LiveMetricsSampler::Options optionsFor(const TempDir& d, FakeClock& clock) {
    LiveMetricsSampler::Options o;
    o.root = d.path();
    o.home = d.path();
    o.volume = [](const std::filesystem::path&) { return std::optional<VolumeSpace>(VolumeSpace{1000, 300, 250}); };
    o.clock = [&clock] { return clock.now; };
    o.pageSize = 4096;
    return o;
}
} // namespace

TEST(LiveMetricsSampler, FirstSampleHasZeroRatesAndOneZeroPerCore) {
    TempDir d;
    writeLaptop(d);
    FakeClock clock;
    LiveMetricsSampler sampler(optionsFor(d, clock));
    const auto s = sampler.sample();
    EXPECT_EQ(s.cpuUsage, 0);
    EXPECT_EQ(s.perCore, std::vector<double>(4, 0.0));
    EXPECT_EQ(s.netDownBytesPerSec, 0);
    EXPECT_EQ(s.diskReadBytesPerSec, 0);
    ASSERT_TRUE(s.gpuUsage);
    EXPECT_DOUBLE_EQ(*s.gpuUsage, 0.4); // unsmoothed on the first reading
    // The static figures of the laptop.
    EXPECT_EQ(s.memoryTotal, 16000000LL * 1024);
    EXPECT_EQ(s.memoryUsed, 7000000LL * 1024); // total minus MemAvailable, as free counts it
    EXPECT_EQ(s.memoryApp, 3000000LL * 1024);
    EXPECT_EQ(s.memoryWired, 270000LL * 1024);
    EXPECT_EQ(s.memoryCompressed, 10000LL * 1024);
    EXPECT_EQ(s.memoryOther, (7000000LL - 3000000 - 270000 - 10000) * 1024);
    EXPECT_EQ(s.memoryCached, (100000LL + 4000000 - 500000 + 300000) * 1024);
    EXPECT_EQ(s.swapTotal, 2000000LL * 1024);
    EXPECT_EQ(s.swapUsed, 500000LL * 1024);
    EXPECT_EQ(s.memoryAvailable, 9000000LL * 1024); // MemAvailable, not total minus the kinds
    EXPECT_EQ(s.pageIns, 30 * 4096);                // pswpin pages, not pgpgin KiB
    EXPECT_EQ(s.pageOuts, 50 * 4096);
    EXPECT_EQ(s.uptime, 90061.2);
    EXPECT_EQ(s.memoryPressure, 2);
    EXPECT_DOUBLE_EQ(s.load1, 1.5);
    EXPECT_EQ(s.disk, VolumeCapacity(1000, 300, 250)); // the reserve kept apart
    EXPECT_EQ(s.batteryPercent, 57);
    EXPECT_TRUE(s.batteryCharging);
    ASSERT_TRUE(s.cpuTemp);
    EXPECT_DOUBLE_EQ(*s.cpuTemp, 55.0);
    EXPECT_EQ(s.gpuTemp, 48.0);
    EXPECT_EQ(s.fanRPM, 2600);
    EXPECT_EQ(s.thermal, ThermalLevel::nominal);
}

TEST(LiveMetricsSampler, SharesAndRatesCoverTheIntervalBetweenSamples) {
    TempDir d;
    writeLaptop(d);
    FakeClock clock;
    LiveMetricsSampler sampler(optionsFor(d, clock));
    sampler.sample();

    writeCpuStat(d, {2000, 500, 1500, 16000}, 4, {500, 0, 250, 2250});
    // wlan0 moves 4000/2000 bytes; lo is not counted; a new interface does not spike.
    writeNetDev(d, netRow("lo", 90000, 90000) + netRow("wlan0", 14000, 7000) + netRow("eth0", 999999, 999999));
    writeDiskStats(d, 1000 + 8, 2000 + 16);
    d.write("sys/class/drm/card0/device/gpu_busy_percent", "80\n");
    clock.advance(2s);
    auto s = sampler.sample();
    EXPECT_DOUBLE_EQ(s.cpuUsage, 0.2);
    EXPECT_DOUBLE_EQ(s.cpuUser, 0.15);
    EXPECT_DOUBLE_EQ(s.cpuSystem, 0.05);
    EXPECT_EQ(s.perCore, std::vector<double>(4, 0.5));
    EXPECT_DOUBLE_EQ(s.netDownBytesPerSec, 2000);
    EXPECT_DOUBLE_EQ(s.netUpBytesPerSec, 1000);
    EXPECT_DOUBLE_EQ(s.diskReadBytesPerSec, 8 * 512 / 2.0);
    EXPECT_DOUBLE_EQ(s.diskWriteBytesPerSec, 16 * 512 / 2.0);
    EXPECT_DOUBLE_EQ(*s.gpuUsage, 0.35 * 0.8 + 0.65 * 0.4);

    // Identical counters: no busy time, no traffic.
    clock.advance(1s);
    s = sampler.sample();
    EXPECT_EQ(s.cpuUsage, 0);
    EXPECT_EQ(s.perCore, std::vector<double>(4, 0.0));
    EXPECT_EQ(s.netDownBytesPerSec, 0);
}

TEST(LiveMetricsSampler, ConsumersShareAReadingWithinTheWindow) {
    TempDir d;
    writeLaptop(d);
    FakeClock clock;
    LiveMetricsSampler sampler(optionsFor(d, clock));
    constexpr auto window = LiveMetricsSampler::sharedReuseWindow;
    const auto netOf = [](const SystemSnapshot& s) { return std::pair(s.netDownBytesPerSec, s.netUpBytesPerSec); };
    using Rates = std::pair<double, double>;

    sampler.sample(window); // the engine's first tick
    writeNetDev(d, netRow("lo", 500, 500) + netRow("wlan0", 14000, 7000));
    writeCpuStat(d, {2000, 500, 1500, 16000}, 4, {500, 0, 250, 2250});
    clock.advance(1s);
    const auto engine = sampler.sample(window);
    EXPECT_EQ(netOf(engine), Rates(4000, 2000));
    EXPECT_DOUBLE_EQ(engine.cpuUsage, 0.2);

    // The app model's tick on the same boundary: the engine's reading, not the change since.
    writeNetDev(d, netRow("lo", 500, 500) + netRow("wlan0", 15000, 7000));
    clock.advance(window - 1ms);
    const auto app = sampler.sample(window);
    EXPECT_EQ(netOf(app), Rates(4000, 2000));
    EXPECT_DOUBLE_EQ(app.cpuUsage, 0.2);
    EXPECT_EQ(app.perCore, engine.perCore);

    // The engine's next tick reads, over the time since the shared reading.
    writeNetDev(d, netRow("lo", 500, 500) + netRow("wlan0", 17000, 8000));
    clock.advance(1s - window + 1ms);
    EXPECT_EQ(netOf(sampler.sample(window)), Rates(3000, 1000));

    // A reading as old as the window is too old; one without sharing always reads (no time
    // passed, no rates).
    writeNetDev(d, netRow("lo", 500, 500) + netRow("wlan0", 17200, 8000));
    clock.advance(window);
    const auto edge = sampler.sample(window);
    EXPECT_EQ(netOf(edge), Rates(200 / 0.2, 0));
    EXPECT_EQ(netOf(sampler.sample()), Rates(0, 0));
}

TEST(LiveMetricsSampler, TheTickTakesTheEnginesReadingButNeverTheSameOneTwice) {
    TempDir d;
    writeLaptop(d);
    FakeClock clock;
    LiveMetricsSampler sampler(optionsFor(d, clock));
    constexpr auto engine = LiveMetricsSampler::sharedReuseWindow;
    constexpr auto tick = LiveMetricsSampler::tickReuseWindow;
    const auto downOf = [](const LiveMetricsSampler::Reading& r) { return r.snapshot.netDownBytesPerSec; };

    sampler.sample(engine);
    writeNetDev(d, netRow("lo", 500, 500) + netRow("wlan0", 14000, 7000));
    clock.advance(1s);
    sampler.sample(engine); // 4000 B/s over the engine's second
    // The tick a moment later: the engine's reading, nothing read.
    writeNetDev(d, netRow("lo", 500, 500) + netRow("wlan0", 24000, 7000));
    clock.advance(300ms);
    const auto first = sampler.reading(tick);
    EXPECT_EQ(downOf(first), 4000);
    // Still the newest reading at the next tick: not the same one again, the system is read.
    clock.advance(500ms);
    const auto second = sampler.reading(tick, first.at);
    EXPECT_GT(second.at, first.at);
    EXPECT_DOUBLE_EQ(downOf(second), 10000 / 0.8);
    // The engine gone, its last reading ages past the window: the tick reads for itself.
    writeNetDev(d, netRow("lo", 500, 500) + netRow("wlan0", 26000, 7000));
    clock.advance(tick);
    const auto third = sampler.reading(tick, second.at);
    EXPECT_GT(third.at, second.at);
    EXPECT_DOUBLE_EQ(downOf(third), 2000 / (static_cast<double>(tick.count()) / 1000));
}

TEST(LiveMetricsSampler, ACallDuringAReadingWaitsForIt) {
    TempDir d;
    writeLaptop(d);
    FakeClock clock;
    const auto main = std::this_thread::get_id();
    std::atomic<bool> otherAsked{false};
    std::function<void()> duringReading; // run at the second clock reading of the main thread's call
    int mainCalls = 0;
    auto options = optionsFor(d, clock);
    options.clock = [&] {
        if (std::this_thread::get_id() != main)
            otherAsked = true;
        else if (duringReading && ++mainCalls == 2)
            std::exchange(duringReading, nullptr)();
        return clock.now;
    };
    LiveMetricsSampler sampler(options);
    sampler.sample();
    writeNetDev(d, netRow("lo", 500, 500) + netRow("wlan0", 12000, 5000));
    clock.advance(1s);

    SystemSnapshot meanwhile;
    std::thread other;
    duringReading = [&] {
        other = std::thread([&] { meanwhile = sampler.sample(LiveMetricsSampler::sharedReuseWindow); });
        while (!otherAsked) std::this_thread::yield(); // it came while this call reads
    };
    const auto taken = sampler.sample(LiveMetricsSampler::sharedReuseWindow);
    other.join();
    EXPECT_DOUBLE_EQ(taken.netDownBytesPerSec, 2000);
    EXPECT_DOUBLE_EQ(meanwhile.netDownBytesPerSec, 2000); // that reading, not one of its own
}

// Traffic relayed over a bridge, a bond, a tunnel or a container link also shows on the
// physical link under it: only links with a device behind them count, each byte once.
TEST(LiveMetricsSampler, OnlyPhysicalLinksCountTowardTheRates) {
    TempDir d;
    writeLaptop(d);
    struct Link {
        const char* name;
        const char* type;
        const char* uevent;
        bool device;
        const char* marker;
    };
    const Link links[] = {
        {"lo", "772", "", false, nullptr},
        {"enp3s0", "1", "INTERFACE=enp3s0\n", true, nullptr},
        {"wlp2s0", "1", "DEVTYPE=wlan\n", true, "wireless"},
        {"br0", "1", "DEVTYPE=bridge\n", false, "bridge"},
        {"lxdbr0", "1", "DEVTYPE=bridge\n", false, "bridge"},
        {"bond0", "1", "DEVTYPE=bond\n", false, "bonding"},
        {"tailscale0", "65534", "", false, "tun_flags"},
        {"vethab12", "1", "", false, nullptr},
    };
    for (const auto& l : links) {
        const std::string dir = std::string("sys/class/net/") + l.name + "/";
        d.write(dir + "type", std::string(l.type) + "\n");
        d.write(dir + "uevent", l.uevent);
        if (l.device) d.mkdir(dir + "device");
        if (l.marker) d.mkdir(dir + l.marker);
    }
    auto rows = [](std::uint64_t k) {
        // 50 units over the bridged wire (seen on enp3s0, br0, lxdbr0 and bond0), 10 over the
        // tunnel (seen on tailscale0 and again on wlp2s0), 7 over a link the system does not
        // describe (counted by its name), 3 on a container link.
        return netRow("lo", 900 * k, 900 * k) + netRow("enp3s0", 50 * k, 5 * k) + netRow("br0", 50 * k, 5 * k) +
               netRow("lxdbr0", 50 * k, 5 * k) + netRow("bond0", 50 * k, 5 * k) + netRow("tailscale0", 10 * k, 1 * k) +
               netRow("wlp2s0", 10 * k, 1 * k) + netRow("eno9", 7 * k, 0) + netRow("tun7", 7 * k, 0) +
               netRow("vethab12", 3 * k, 3 * k);
    };
    writeNetDev(d, rows(1000));
    FakeClock clock;
    LiveMetricsSampler sampler(optionsFor(d, clock));
    sampler.sample();
    writeNetDev(d, rows(2000));
    clock.advance(1s);
    const auto s = sampler.sample();
    EXPECT_DOUBLE_EQ(s.netDownBytesPerSec, (50 + 10 + 7) * 1000.0);
    EXPECT_DOUBLE_EQ(s.netUpBytesPerSec, (5 + 1) * 1000.0);
    // Every link has its own rates of the same reading; the counted ones make the machine's.
    const std::map<std::string, InterfaceRates> each{
        {"lo", {900'000, 900'000, false}},   {"enp3s0", {50'000, 5'000, true}}, {"br0", {50'000, 5'000, false}},
        {"lxdbr0", {50'000, 5'000, false}},  {"bond0", {50'000, 5'000, false}}, {"tailscale0", {10'000, 1'000, false}},
        {"wlp2s0", {10'000, 1'000, true}},   {"eno9", {7'000, 0, true}},        {"tun7", {7'000, 0, false}},
        {"vethab12", {3'000, 3'000, false}},
    };
    EXPECT_EQ(s.netInterfaces, each);

    using L = LiveMetricsSampler;
    for (auto name : {"enp3s0", "wlp2s0", "eno9"}) EXPECT_TRUE(L::countsTowardRates(d.path(), name)) << name;
    for (auto name : {"lo", "br0", "lxdbr0", "bond0", "tailscale0", "vethab12", "tun7", "", "..", "../net"})
        EXPECT_FALSE(L::countsTowardRates(d.path(), name)) << name;
}

TEST(LiveMetricsSampler, FailedReadsAndResetsNeverSpike) {
    TempDir d;
    writeLaptop(d);
    FakeClock clock;
    LiveMetricsSampler sampler(optionsFor(d, clock));
    sampler.sample();

    // The network file vanishes for one sample: rates 0, baseline kept.
    std::filesystem::remove(d / "proc/net/dev");
    std::filesystem::remove(d / "proc/stat");
    clock.advance(1s);
    auto s = sampler.sample();
    EXPECT_EQ(s.netDownBytesPerSec, 0);
    EXPECT_EQ(s.cpuUsage, 0);
    EXPECT_TRUE(s.perCore.empty());

    // The next good read measures over the whole time since the last good one.
    writeNetDev(d, netRow("lo", 500, 500) + netRow("wlan0", 13000, 5000));
    writeCpuStat(d, {1000, 0, 1000, 8000}, 4, {250, 0, 250, 2000});
    clock.advance(2s);
    s = sampler.sample();
    EXPECT_DOUBLE_EQ(s.netDownBytesPerSec, 1000); // 3000 bytes over 3 s

    // A counter that went back (driver reload) gives 0 for that direction only.
    writeNetDev(d, netRow("wlan0", 100, 8000));
    // A core whose counters went back, and a changed core count, give zeros.
    writeCpuStat(d, {1000, 0, 1000, 8000}, 4, {0, 0, 0, 0});
    clock.advance(1s);
    s = sampler.sample();
    EXPECT_EQ(s.netDownBytesPerSec, 0);
    EXPECT_DOUBLE_EQ(s.netUpBytesPerSec, 3000);
    EXPECT_EQ(s.perCore, std::vector<double>(4, 0.0));
    writeCpuStat(d, {1000, 0, 1000, 8000}, 2, {10, 0, 10, 100});
    s = sampler.sample();
    EXPECT_EQ(s.perCore, std::vector<double>(2, 0.0));

    // Disk samples closer than 0.1 s give 0 and keep the baseline: the next one measures the
    // whole interval.
    writeDiskStats(d, 5000, 5000);
    clock.advance(1s);
    sampler.sample();
    writeDiskStats(d, 5001, 5000);
    clock.advance(50ms);
    s = sampler.sample();
    EXPECT_EQ(s.diskReadBytesPerSec, 0);
    writeDiskStats(d, 5004, 5000);
    clock.advance(950ms);
    s = sampler.sample();
    EXPECT_DOUBLE_EQ(s.diskReadBytesPerSec, 4 * 512);
}

// The system files stay open between readings: each one replaced by a new file (renamed
// over the old, as a fixture tree may change) is read afresh, never through the old one.
TEST(LiveMetricsSampler, SystemFilesReplacedBetweenReadingsAreReadAfresh) {
    TempDir d;
    writeLaptop(d);
    FakeClock clock;
    LiveMetricsSampler sampler(optionsFor(d, clock));
    sampler.sample();
    const auto replace = [&](const std::string& rel, const std::function<void()>& write) {
        std::filesystem::rename(d / rel, d / (rel + ".old")); // still open, now under another name
        write();
        std::filesystem::remove(d / (rel + ".old"));
    };
    replace("proc/stat", [&] { writeCpuStat(d, {1500, 0, 1500, 12000}, 4, {500, 0, 500, 2000}); });
    replace("proc/net/dev", [&] { writeNetDev(d, netRow("lo", 500, 500) + netRow("wlan0", 12000, 5000)); });
    replace("proc/diskstats", [&] { writeDiskStats(d, 1000 + 4, 2000); });
    replace("proc/meminfo", [&] { d.write("proc/meminfo", "MemTotal:  8000000 kB\nMemAvailable:  1000 kB\n"); });
    replace("proc/vmstat", [&] { d.write("proc/vmstat", "pswpin 31\npswpout 52\n"); });
    replace("proc/loadavg", [&] { d.write("proc/loadavg", "3.25 1.00 0.50 2/300 999\n"); });
    replace("proc/uptime", [&] { d.write("proc/uptime", "90063.20 100.00\n"); });
    replace("proc/pressure/memory", [&] { d.write("proc/pressure/memory", "some avg10=0.00 avg60=0 avg300=0 total=1\n"); });
    clock.advance(2s);
    const auto s = sampler.sample();
    EXPECT_DOUBLE_EQ(s.cpuUsage, 0.2);
    EXPECT_DOUBLE_EQ(s.netDownBytesPerSec, 1000);
    EXPECT_DOUBLE_EQ(s.diskReadBytesPerSec, 1024);
    EXPECT_EQ(s.memoryTotal, 8000000LL * 1024);
    EXPECT_EQ(s.pageOuts, 52 * 4096);
    EXPECT_DOUBLE_EQ(s.load1, 3.25);
    EXPECT_EQ(s.uptime, 90063.2);
    EXPECT_EQ(s.memoryPressure, 1);

    // Removed: the figures fall back, and come back with the file.
    std::filesystem::remove(d / "proc/loadavg");
    std::filesystem::remove(d / "proc/uptime");
    EXPECT_FALSE(sampler.sample().uptime);
    d.write("proc/uptime", "5.00 1.00\n");
    EXPECT_EQ(sampler.sample().uptime, 5.0);
}

// Whether a listed name is a whole disk is looked up once while it stays listed; a name that
// leaves the listing is judged again when it comes back.
TEST(LiveMetricsSampler, ADiskThatComesBackIsJudgedAgain) {
    TempDir d;
    writeLaptop(d);
    FakeClock clock;
    LiveMetricsSampler sampler(optionsFor(d, clock));
    const auto diskstats = [&](bool withSdb, std::uint64_t sdbRead) {
        std::string text = "259 0 nvme0n1 1 0 1000 0 1 0 2000 0 0 0 0\n";
        if (withSdb) text += "8 16 sdb 1 0 " + std::to_string(sdbRead) + " 0 1 0 0 0 0 0 0\n";
        d.write("proc/diskstats", text);
    };
    diskstats(true, 100); // no /sys/block entry yet: not a whole disk
    sampler.sample();
    clock.advance(1s);
    diskstats(true, 102);
    EXPECT_EQ(sampler.sample().diskReadBytesPerSec, 0);
    diskstats(false, 0);
    clock.advance(1s);
    sampler.sample();
    d.mkdir("sys/block/sdb/device"); // back as a disk
    diskstats(true, 200);
    clock.advance(1s);
    sampler.sample();
    diskstats(true, 204);
    clock.advance(1s);
    EXPECT_DOUBLE_EQ(sampler.sample().diskReadBytesPerSec, 2048);
}

TEST(LiveMetricsSampler, GpuSmoothingRestartsAfterAGap) {
    TempDir d;
    writeLaptop(d);
    FakeClock clock;
    LiveMetricsSampler sampler(optionsFor(d, clock));
    EXPECT_DOUBLE_EQ(*sampler.sample().gpuUsage, 0.4);
    std::filesystem::remove(d / "sys/class/drm/card0/device/gpu_busy_percent");
    EXPECT_FALSE(sampler.sample().gpuUsage);
    d.write("sys/class/drm/card0/device/gpu_busy_percent", "250\n");
    EXPECT_DOUBLE_EQ(*sampler.sample().gpuUsage, 1.0);
    d.write("sys/class/drm/card0/device/gpu_busy_percent", "-5\n");
    EXPECT_DOUBLE_EQ(*sampler.sample().gpuUsage, 0.65);
}

TEST(LiveMetricsSampler, BareVirtualMachineHasNoHardwareFigures) {
    TempDir d;
    writeBareVm(d);
    FakeClock clock;
    auto options = optionsFor(d, clock);
    options.volume = [](const std::filesystem::path&) { return std::optional<VolumeSpace>(); };
    LiveMetricsSampler sampler(options);
    const auto s = sampler.sample();
    EXPECT_FALSE(s.gpuUsage);
    EXPECT_FALSE(s.cpuTemp);
    EXPECT_FALSE(s.gpuTemp);
    EXPECT_FALSE(s.batteryPercent);
    EXPECT_FALSE(s.batteryCharging);
    EXPECT_FALSE(s.fanRPM);
    // No PSI and no thermal zones: both unknown, never a normal state.
    EXPECT_EQ(s.memoryPressure, std::nullopt);
    EXPECT_EQ(s.thermal, std::nullopt);
    EXPECT_EQ(s.disk, VolumeCapacity{});
    EXPECT_EQ(s.perCore.size(), 2u);
    EXPECT_FALSE(sampler.cpuFrequency());
    const auto info = sampler.machineInfo();
    EXPECT_EQ(info.model, "QEMU Standard PC (Q35 + ICH9, 2009)");
    EXPECT_EQ(info.chip, "QEMU Virtual CPU version 2.5+");
    EXPECT_EQ(info.cores, 2);
    EXPECT_EQ(info.performanceCores, 0);
    EXPECT_TRUE(info.coreClusters.empty());
}

TEST(LiveMetricsSampler, BatteryPercentFromCapacitiesAndSources) {
    struct Case {
        const char* capacity;
        const char* now;
        const char* full;
        std::optional<int> percent;
    };
    const Case cases[] = {
        {nullptr, "1", "3", 33},           {nullptr, "1", "8", 13}, // 12.5 rounds half away from zero
        {nullptr, "5", "0", std::nullopt}, {nullptr, nullptr, nullptr, std::nullopt},
        {"57", nullptr, nullptr, 57},
    };
    for (const auto& c : cases) {
        TempDir d;
        writeBareVm(d);
        d.write("sys/class/power_supply/BAT1/type", "Battery\n");
        d.write("sys/class/power_supply/BAT1/status", "Discharging\n");
        if (c.capacity) d.write("sys/class/power_supply/BAT1/capacity", c.capacity);
        if (c.now) d.write("sys/class/power_supply/BAT1/charge_now", c.now);
        if (c.full) d.write("sys/class/power_supply/BAT1/charge_full", c.full);
        FakeClock clock;
        LiveMetricsSampler sampler(optionsFor(d, clock));
        const auto s = sampler.sample();
        EXPECT_EQ(s.batteryPercent, c.percent);
        EXPECT_FALSE(s.batteryCharging);
    }
}

TEST(LiveMetricsSampler, ClusterFrequenciesFromResidencyDeltas) {
    TempDir d;
    writeLaptop(d);
    FakeClock clock;
    auto options = optionsFor(d, clock);
    options.frequencyWindow = [&d] {
        // During the window P cores spend 3 units at 2 GHz and 1 at 4 GHz; E cores only 1 GHz.
        for (int i = 0; i < 2; ++i)
            d.write("sys/devices/system/cpu/cpu" + std::to_string(i) + "/cpufreq/stats/time_in_state",
                    "400000 100\n2000000 103\n4000000 101\n");
        for (int i = 2; i < 4; ++i)
            d.write("sys/devices/system/cpu/cpu" + std::to_string(i) + "/cpufreq/stats/time_in_state",
                    "400000 100\n1000000 104\n");
    };
    LiveMetricsSampler sampler(options);
    auto f = sampler.cpuFrequency();
    ASSERT_TRUE(f);
    EXPECT_DOUBLE_EQ(*f->performance, (2000.0 * 6 + 4000.0 * 2) / 8);
    EXPECT_DOUBLE_EQ(*f->efficiency, 1000.0);

    // A window in which nothing moved falls back to the current frequencies.
    options.frequencyWindow = [] {};
    LiveMetricsSampler still(options);
    f = still.cpuFrequency();
    ASSERT_TRUE(f);
    EXPECT_DOUBLE_EQ(*f->performance, 3000.0);
    EXPECT_DOUBLE_EQ(*f->efficiency, 1000.0);

    // A machine with one kind of core has no efficiency cluster: absent, not 0 MHz.
    TempDir flat;
    writeBareVm(flat);
    flat.write("sys/devices/system/cpu/cpu0/cpufreq/scaling_cur_freq", "2500000\n");
    flat.write("sys/devices/system/cpu/cpu1/cpufreq/scaling_cur_freq", "3500000\n");
    LiveMetricsSampler one(optionsFor(flat, clock));
    f = one.cpuFrequency();
    ASSERT_TRUE(f);
    EXPECT_DOUBLE_EQ(*f->performance, 3000.0);
    EXPECT_FALSE(f->efficiency);
}

// A machine without frequency files is not searched for them on every measurement: a driver
// loaded later shows once the recheck time has passed, and from then on every measurement reads.
TEST(LiveMetricsSampler, AMachineWithoutFrequencyFilesIsAskedAgainAfterTheRecheckTime) {
    TempDir d;
    writeBareVm(d);
    FakeClock clock;
    LiveMetricsSampler sampler(optionsFor(d, clock));
    EXPECT_FALSE(sampler.cpuFrequency());
    for (int i = 0; i < 2; ++i)
        d.write("sys/devices/system/cpu/cpu" + std::to_string(i) + "/cpufreq/scaling_cur_freq", "2000000\n");
    clock.advance(std::chrono::duration_cast<std::chrono::milliseconds>(LiveMetricsSampler::frequencyAbsentRecheck) - 1ms);
    EXPECT_FALSE(sampler.cpuFrequency());
    clock.advance(1ms);
    auto f = sampler.cpuFrequency();
    ASSERT_TRUE(f);
    EXPECT_DOUBLE_EQ(*f->performance, 2000.0);
    for (int i = 0; i < 2; ++i)
        d.write("sys/devices/system/cpu/cpu" + std::to_string(i) + "/cpufreq/scaling_cur_freq", "3000000\n");
    clock.advance(1ms);
    f = sampler.cpuFrequency();
    ASSERT_TRUE(f);
    EXPECT_DOUBLE_EQ(*f->performance, 3000.0);
}

TEST(LiveMetricsSampler, ARecentFrequencyMeasurementAnswersTheSlowReadings) {
    TempDir d;
    writeBareVm(d);
    const auto current = [&d](const char* khz) {
        for (int i = 0; i < 2; ++i)
            d.write("sys/devices/system/cpu/cpu" + std::to_string(i) + "/cpufreq/scaling_cur_freq", std::string(khz) + "\n");
    };
    current("2500000");
    FakeClock clock;
    LiveMetricsSampler sampler(optionsFor(d, clock));
    constexpr auto window = LiveMetricsSampler::sharedFrequencyWindow;
    const auto mhz = [&](LiveMetricsSampler::Clock::duration recentEnough) {
        const auto f = sampler.cpuFrequency(recentEnough);
        return f && f->performance ? *f->performance : -1.0;
    };

    EXPECT_EQ(mhz({}), 2500); // the engine measures
    current("3000000");
    clock.advance(window - 1ms);
    EXPECT_EQ(mhz(window), 2500); // the slow reading takes that measurement
    EXPECT_EQ(mhz({}), 3000);     // the engine always measures
    clock.advance(window);
    current("1000000");
    EXPECT_EQ(mhz(window), 1000); // too old: measured anew
}

TEST(LiveMetricsSampler, MachineInfoOfAHybridLaptop) {
    TempDir d;
    writeLaptop(d);
    FakeClock clock;
    LiveMetricsSampler sampler(optionsFor(d, clock));
    const auto info = sampler.machineInfo();
    EXPECT_EQ(info.model, "Lenovo ThinkPad X1 Carbon Gen 10");
    EXPECT_EQ(info.chip, "12th Gen Intel(R) Core(TM) i7-1260P");
    EXPECT_EQ(info.operatingSystem, "Debian GNU/Linux 12 (bookworm)");
    EXPECT_EQ(info.memory, "15 GB"); // MemTotal 16,000,000 KiB = 15.26 GiB
    EXPECT_EQ(info.cores, 4);
    EXPECT_EQ(info.performanceCores, 2);
    EXPECT_EQ(info.efficiencyCores, 2);
    EXPECT_EQ(info.coreClusters, (std::vector<bool>{true, true, false, false}));
    EXPECT_EQ(info.uptime, "1 天 1 小时");
}

TEST(LiveMetricsSampler, UptimeTextsAndInterfaceRules) {
    EXPECT_EQ(LiveMetricsSampler::formatUptime(59), "0 分");
    EXPECT_EQ(LiveMetricsSampler::formatUptime(3600), "1 小时 0 分");
    EXPECT_EQ(LiveMetricsSampler::formatUptime(90061), "1 天 1 小时");
    for (auto name : {"en0", "wlan0", "eth0", "enp3s0", "En0", "wlp2s0"})
        EXPECT_TRUE(LiveMetricsSampler::includeInterface(name)) << name;
    for (auto name : {"lo", "docker0", "veth12ab", "br-1234", "virbr0", "tun0", "tap1", "wg0", "utun3", "awdl0", "llw0",
                      "bridge100", "ap1", "anpi0", "gif0", "stf0", "XHC20"})
        EXPECT_FALSE(LiveMetricsSampler::includeInterface(name)) << name;
}

// Reads the real machine twice, one second apart, and checks the figures are plausible.
TEST(RealMachine, ProbePrintsTwoSamples) {
    LiveMetricsSampler sampler;
    sampler.sample();
    std::this_thread::sleep_for(1s);
    const auto s = sampler.sample();
    std::printf("cpu %.3f user %.3f system %.3f cores %zu load %.2f/%.2f/%.2f\n", s.cpuUsage, s.cpuUser, s.cpuSystem,
                s.perCore.size(), s.load1, s.load5, s.load15);
    std::printf("memory used %lld of %lld (app %lld wired %lld compressed %lld cached %lld) swap %lld/%lld pressure %d\n",
                (long long)s.memoryUsed, (long long)s.memoryTotal, (long long)s.memoryApp, (long long)s.memoryWired,
                (long long)s.memoryCompressed, (long long)s.memoryCached, (long long)s.swapUsed, (long long)s.swapTotal,
                s.memoryPressure.value_or(0));
    std::printf("net down %s up %s, disk read %s write %s, home %lld free of %lld\n", formattedRate(s.netDownBytesPerSec).c_str(),
                formattedRate(s.netUpBytesPerSec).c_str(), formattedRate(s.diskReadBytesPerSec).c_str(),
                formattedRate(s.diskWriteBytesPerSec).c_str(), (long long)s.disk.available, (long long)s.disk.total);
    std::printf("gpu %s cpuTemp %s battery %s thermal %s fan %s\n", s.gpuUsage ? "yes" : "absent", s.cpuTemp ? "yes" : "absent",
                s.batteryPercent ? std::to_string(*s.batteryPercent).c_str() : "absent",
                s.thermal ? std::string(rawValue(*s.thermal)).c_str() : "unknown",
                s.fanRPM ? std::to_string(*s.fanRPM).c_str() : "absent");
    EXPECT_GE(s.cpuUsage, 0.0);
    EXPECT_LE(s.cpuUsage, 1.0);
    EXPECT_FALSE(s.perCore.empty());
    for (double c : s.perCore) EXPECT_TRUE(c >= 0.0 && c <= 1.0);
    EXPECT_GT(s.memoryTotal, 64LL << 20);
    EXPECT_GT(s.memoryUsed, 0);
    EXPECT_LT(s.memoryUsed, s.memoryTotal);
    EXPECT_GT(s.disk.total, 0);
    EXPECT_GE(s.netDownBytesPerSec, 0.0);
    EXPECT_GE(s.diskReadBytesPerSec, 0.0);
    const auto info = sampler.machineInfo();
    std::printf("model '%s' chip '%s' os '%s' memory '%s' cores %d uptime '%s'\n", info.model.c_str(), info.chip.c_str(),
                info.operatingSystem.c_str(), info.memory.c_str(), info.cores, info.uptime.c_str());
    EXPECT_GE(info.cores, 1);
    EXPECT_FALSE(info.chip.empty());
}

TEST(LiveMetricsSampler, BatteryChargingFromAnOnlineSourceOrTheBatterysStatus) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files; // below sys/class/power_supply/
        std::optional<int> percent;
        bool charging;
    };
    const std::vector<Case> cases = {
        {"energy on mains",
         {{"AC/type", "Mains"}, {"AC/online", "1"}, {"BAT0/energy_now", "25"}, {"BAT0/energy_full", "50"}},
         50,
         true},
        {"mains off: the status is not asked",
         {{"AC/type", "Mains"}, {"AC/online", "0"}, {"BAT0/status", "Charging"}},
         std::nullopt,
         false},
        {"one of two USB-C sources online",
         {{"ucsi-1/type", "USB"}, {"ucsi-1/online", "0"}, {"ucsi-2/type", "USB"}, {"ucsi-2/online", "1"}, {"BAT0/capacity", "9"}},
         9,
         true},
        {"no source: the battery charges",
         {{"BAT0/status", "Charging"}, {"BAT0/charge_now", "1"}, {"BAT0/charge_full", "4"}},
         25,
         true},
        {"no source: the battery is full", {{"BAT0/status", "Full"}, {"BAT0/capacity", "100"}}, 100, true},
        {"no source: the battery discharges", {{"BAT0/status", "Discharging"}, {"BAT0/capacity", "40"}}, 40, false},
        {"a source without an online file",
         {{"AC/type", "Mains"}, {"BAT0/status", "Not charging"}, {"BAT0/capacity", "80"}},
         80,
         true},
        {"a peripheral's battery says nothing",
         {{"BAT0/status", "Discharging"}, {"hid/type", "Battery"}, {"hid/scope", "Device"}, {"hid/status", "Charging"}},
         std::nullopt,
         false},
    };
    for (const auto& c : cases) {
        TempDir d;
        writeBareVm(d);
        d.write("sys/class/power_supply/BAT0/type", "Battery\n");
        for (const auto& [rel, text] : c.files) d.write("sys/class/power_supply/" + rel, text + "\n");
        FakeClock clock;
        LiveMetricsSampler sampler(optionsFor(d, clock));
        const auto s = sampler.sample();
        EXPECT_EQ(s.batteryPercent, c.percent) << c.name;
        EXPECT_EQ(s.batteryCharging, c.charging) << c.name;
    }
}

// The supplies, thermal zones and hwmon chips are remembered between readings: their figures
// are read each time, what comes and goes shows within the listing period.
TEST(LiveMetricsSampler, HardwareThatComesAndGoesShowsWithinThePeriod) {
    TempDir d;
    writeLaptop(d);
    FakeClock clock;
    LiveMetricsSampler sampler(optionsFor(d, clock));
    auto s = sampler.sample();
    EXPECT_EQ(s.batteryPercent, 57);
    EXPECT_TRUE(s.batteryCharging);
    EXPECT_EQ(s.thermal, ThermalLevel::nominal);

    // Unplugged: at once. Charging again on a new source: after the period.
    std::filesystem::remove_all(d / "sys/class/power_supply/AC");
    d.write("sys/class/power_supply/BAT0/status", "Discharging\n");
    d.write("sys/class/power_supply/BAT0/capacity", "56\n");
    d.write("sys/class/thermal/thermal_zone0/temp", "106000\n");
    clock.advance(1s);
    s = sampler.sample();
    EXPECT_EQ(s.batteryPercent, 56);
    EXPECT_FALSE(s.batteryCharging);
    EXPECT_EQ(s.thermal, ThermalLevel::critical);

    d.write("sys/class/power_supply/ucsi-source-psy-1/type", "USB\n");
    d.write("sys/class/power_supply/ucsi-source-psy-1/online", "1\n");
    d.write("sys/class/hwmon/hwmon4/name", "fan_late\n");
    d.write("sys/class/hwmon/hwmon4/fan1_input", "1800\n");
    std::filesystem::remove_all(d / "sys/class/hwmon/hwmon1"); // the fan's chip
    d.write("sys/class/thermal/thermal_zone0/trip_point_0_temp", "110000\n");
    clock.advance(28s);
    s = sampler.sample();
    EXPECT_FALSE(s.batteryCharging);
    EXPECT_EQ(s.thermal, ThermalLevel::critical);
    EXPECT_FALSE(s.fanRPM);
    clock.advance(2s);
    s = sampler.sample();
    EXPECT_TRUE(s.batteryCharging);
    EXPECT_EQ(s.thermal, ThermalLevel::nominal);
    EXPECT_EQ(s.fanRPM, 1800);
}
