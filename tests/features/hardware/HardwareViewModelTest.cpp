#include "HardwareFixture.h"
#include "testkit/SnapshotSources.h"
#include "testkit/TempDir.h"

#include <QSignalSpy>

#include <gtest/gtest.h>
#include <mutex>

using namespace ovra;
using namespace ovra::test;

namespace {

BatteryHealth batteryWithPower(std::optional<double> watts) {
    BatteryHealth b;
    b.healthPercent = 95;
    b.designCapacity = 5000;
    b.fullChargeCapacity = 4750;
    b.powerWatts = watts;
    return b;
}

TempReading reading(const char* name, double celsius, TempReading::Category c) { return TempReading{name, name, celsius, c}; }

} // namespace

TEST(HardwareViewModel, StartsOnceLoadsStaticOnceAndRestartsAfterStop) {
    auto sources = std::make_shared<FakeHardwareSources>();
    sources->facts.profile = HardwareProfile{.marketingName = "ThinkPad X1"};
    sources->screens = {DisplayInfo{.id = 1, .name = "eDP-1"}};
    HardwareViewModel vm(sources);
    EXPECT_FALSE(vm.loaded());
    EXPECT_FALSE(vm.running());

    vm.start();
    vm.start(); // shown twice without a hide in between: one timer, one load
    EXPECT_TRUE(vm.running());
    EXPECT_FALSE(vm.loaded()); // nothing is published before the background load lands
    ASSERT_TRUE(settled(vm));
    EXPECT_TRUE(vm.loaded());
    EXPECT_EQ(vm.staticLoads(), 1);
    EXPECT_EQ(vm.healthReads(), 1);
    EXPECT_EQ(sources->staticCalls(), 1);
    ASSERT_TRUE(vm.profile());
    EXPECT_EQ(vm.profile()->marketingName, "ThinkPad X1");
    ASSERT_EQ(vm.displays().size(), 1u);

    vm.stop();
    EXPECT_FALSE(vm.running());
    vm.start(); // shown again: the static facts are read anew and the timer runs again
    EXPECT_TRUE(vm.running());
    ASSERT_TRUE(settleUntil([&] { return sources->staticCalls() == 2 && !vm.busy(); }));
    EXPECT_EQ(vm.staticLoads(), 2);
    EXPECT_EQ(vm.healthReads(), 2);
    EXPECT_TRUE(vm.loaded()); // never returns to false
    vm.stop();
}

// A static load that throws ends like one that read nothing: the page is no longer waiting for
// it, and the next showing reads the facts again.
TEST(HardwareViewModel, AStaticLoadThatThrowsIsReadAgainAtTheNextShowing) {
    auto sources = std::make_shared<FakeHardwareSources>();
    sources->facts.profile = HardwareProfile{.marketingName = "ThinkPad X1"};
    sources->staticThrows = true;
    HardwareViewModel vm(sources);
    vm.start();
    ASSERT_TRUE(settled(vm));
    EXPECT_FALSE(vm.profile());
    vm.stop();
    sources->staticThrows = false;
    vm.start();
    ASSERT_TRUE(settleUntil([&] { return sources->staticCalls() == 2 && !vm.busy(); }));
    ASSERT_TRUE(vm.profile());
    EXPECT_EQ(vm.profile()->marketingName, "ThinkPad X1");
    vm.stop();
}

// The page's readings are the live monitor's: the model holds a lease asking for a detail pass
// every two seconds while running, takes each pass as it is published and reads nothing itself.
TEST(HardwareViewModel, FollowsTheMonitorsDetailPassesThroughItsLease) {
    TempDir root;
    auto machine = std::make_shared<DetailSources>();
    DetailReading d;
    d.battery = batteryWithPower(-6.5);
    d.temperatures = {reading("Tctl", 52, TempReading::Category::cpu)};
    d.wifi = WiFiInfo{.ssid = "studio"};
    d.interfaces = {NetworkInterfaceInfo{.id = "wlan0", .isActive = true, .downBytesPerSec = 2048}};
    machine->setDetail(d);
    SystemSnapshot hot;
    hot.thermal = ThermalLevel::serious;
    machine->setSnapshot(hot);
    LiveMonitor monitor(machine, inlineLanes());
    HardwareViewModel vm(
        std::make_shared<LiveHardwareSources>(std::make_shared<HardwareProfileService>(root.path()), root.path()), &monitor);
    EXPECT_EQ(monitor.leaseCount(), 0);

    vm.start();
    EXPECT_EQ(monitor.leaseCount(), 1);
    EXPECT_EQ(monitor.detailInterval(), HardwareViewModel::detailInterval);
    EXPECT_EQ(machine->detailReads(), 1);
    ASSERT_TRUE(vm.battery());
    EXPECT_EQ(vm.battery()->powerWatts, -6.5);
    EXPECT_EQ(vm.temperature(TempReading::Category::cpu), 52.0);
    ASSERT_TRUE(vm.wifi());
    EXPECT_EQ(vm.wifi()->ssid, "studio");
    ASSERT_EQ(vm.interfaces().size(), 1u);
    EXPECT_EQ(vm.interfaces()[0].downBytesPerSec, 2048);
    EXPECT_EQ(vm.thermal(), ThermalLevel::serious);

    // At a page's pace of one tick a second, every second tick brings a detail pass.
    d.temperatures = {reading("Tctl", 71, TempReading::Category::cpu)};
    machine->setDetail(d);
    monitor.tick();
    EXPECT_EQ(vm.temperature(TempReading::Category::cpu), 52.0);
    monitor.tick();
    EXPECT_EQ(machine->detailReads(), 2);
    EXPECT_EQ(vm.temperature(TempReading::Category::cpu), 71.0);

    // Stopped: the lease is given back and later passes change nothing.
    vm.stop();
    EXPECT_EQ(monitor.leaseCount(), 0);
    d.temperatures.clear();
    machine->setDetail(d);
    for (int i = 0; i < 6; ++i) monitor.tick();
    EXPECT_EQ(vm.temperature(TempReading::Category::cpu), 71.0);
    ASSERT_TRUE(settled(vm));
}

// The storage card's figures of the volume holding the home folder are the monitor's reading of
// it, the one the sidebar (and df) show, and follow it within one tick; what the detail pass
// read of that volume is not shown. The innermost volume holding the home folder takes it; the
// others keep their own figures.
TEST(HardwareViewModel, TheHomeVolumeShowsTheMonitorsReadingWithinOneTick) {
    struct Machine : DetailSources {
        std::mutex mutex;
        std::optional<VolumeCapacity> capacity;
        std::optional<VolumeCapacity> homeCapacity() override {
            std::lock_guard g(mutex);
            return capacity;
        }
        void setCapacity(std::int64_t available) {
            std::lock_guard g(mutex);
            capacity = VolumeCapacity(400'000'000'000, available + 1'000'000'000, available);
        }
    };
    TempDir root;
    auto machine = std::make_shared<Machine>();
    DetailReading d;
    d.storage = {
        StorageHealth{.id = "/", .name = "system", .space = VolumeCapacity(100'000'000'000, 56'000'000'000, 55'040'000'000)},
        StorageHealth{.id = "/home", .name = "home", .space = VolumeCapacity(400'000'000'000, 60'000'000'000, 55'040'000'000)},
        StorageHealth{.id = "/media/usb", .name = "usb", .space = VolumeCapacity(64'000'000'000, 9'000'000'000, 9'000'000'000)}};
    machine->setDetail(d);
    machine->setCapacity(44'300'000'000);
    LiveMonitor monitor(machine, inlineLanes());
    HardwareViewModel vm(
        std::make_shared<LiveHardwareSources>(std::make_shared<HardwareProfileService>(root.path()), root.path(), "/home/u"),
        &monitor);
    auto available = [&](const std::string& id) -> std::int64_t {
        for (const auto& v : vm.storage())
            if (v.id == id) return v.space.available;
        return -1;
    };
    vm.start();
    ASSERT_TRUE(settled(vm));
    EXPECT_EQ(available("/home"), 44'300'000'000);
    EXPECT_EQ(available("/"), 55'040'000'000);
    EXPECT_EQ(available("/media/usb"), 9'000'000'000);

    machine->setCapacity(43'100'000'000);
    QSignalSpy spy(&vm, &HardwareViewModel::storageChanged);
    QSignalSpy all(&vm, &HardwareViewModel::changed);
    monitor.tick();
    EXPECT_EQ(available("/home"), 43'100'000'000);
    EXPECT_GE(spy.count(), 1);
    EXPECT_EQ(all.count(), 0) << "a tick that moved only the space asked for the whole page again";
    vm.stop();
}

TEST(HardwareViewModel, PowerHistoryKeepsTheLast48MagnitudesAndIgnoresTinyOrMissingPower) {
    auto sources = std::make_shared<FakeHardwareSources>();
    HardwareViewModel vm(sources);
    auto refreshWith = [&](std::optional<BatteryHealth> battery) {
        HardwareReadings r;
        r.detail.battery = std::move(battery);
        sources->setReadings(r);
        vm.refresh();
        ASSERT_TRUE(settleUntil([&] { return !vm.busy(); }));
    };
    struct Case {
        std::optional<double> watts;
        std::vector<double> expected;
    };
    const Case cases[] = {
        {0.005, {}}, {-0.01, {}}, {0.01, {}}, {std::nullopt, {}}, {-7.5, {7.5}}, {12.0, {7.5, 12.0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.watts ? *c.watts : -999);
        refreshWith(batteryWithPower(c.watts));
        EXPECT_EQ(vm.powerHistory(), c.expected);
    }
    // A refresh without a battery leaves the history as it is and clears the battery.
    refreshWith(std::nullopt);
    EXPECT_FALSE(vm.battery());
    EXPECT_EQ(vm.powerHistory(), (std::vector<double>{7.5, 12.0}));

    for (int i = 1; i <= 60; ++i) refreshWith(batteryWithPower(-static_cast<double>(i)));
    ASSERT_EQ(vm.powerHistory().size(), 48u);
    EXPECT_EQ(vm.powerHistory().front(), 13.0);
    EXPECT_EQ(vm.powerHistory().back(), 60.0);
}

TEST(HardwareViewModel, NoBatteryNoSmartNoFanNoFrequencyStayAbsent) {
    auto sources = std::make_shared<FakeHardwareSources>();
    HardwareReadings first;
    first.detail.battery = batteryWithPower(-5);
    first.detail.fans = {FanInfo{.id = 0, .rpm = 1800}};
    first.frequencies = CpuFrequencyPair{3200.0, 2100.0};
    first.detail.gpu = GPUInfo{.name = "Radeon"};
    first.detail.wifi = WiFiInfo{.ssid = "home"};
    sources->setReadings(first);
    HardwareViewModel vm(sources);
    vm.start();
    ASSERT_TRUE(settled(vm));
    EXPECT_TRUE(vm.battery());
    EXPECT_EQ(vm.freqP(), 3200.0);
    EXPECT_EQ(vm.freqE(), 2100.0);
    EXPECT_FALSE(vm.smart()); // no NVMe log readable

    // Every value that disappears clears its display on the next refresh.
    sources->setReadings(HardwareReadings{});
    vm.refresh();
    ASSERT_TRUE(settleUntil([&] { return !vm.busy(); }));
    EXPECT_FALSE(vm.battery());
    EXPECT_TRUE(vm.fans().empty());
    EXPECT_FALSE(vm.freqP());
    EXPECT_FALSE(vm.freqE());
    EXPECT_FALSE(vm.gpu());
    EXPECT_FALSE(vm.wifi());
    EXPECT_EQ(vm.powerHistory(), (std::vector<double>{5.0}));
    vm.stop();
}

TEST(HardwareViewModel, TemperatureIsTheMeanOfOneCategory) {
    auto sources = std::make_shared<FakeHardwareSources>();
    HardwareReadings r;
    r.detail.temperatures = {reading("a", 40, TempReading::Category::cpu), reading("b", 90, TempReading::Category::gpu),
                             reading("c", 50, TempReading::Category::cpu), reading("d", 33, TempReading::Category::other)};
    sources->setReadings(r);
    HardwareViewModel vm(sources);
    vm.start();
    ASSERT_TRUE(settled(vm));
    EXPECT_EQ(vm.temperature(TempReading::Category::cpu), 45.0);
    EXPECT_EQ(vm.temperature(TempReading::Category::gpu), 90.0);
    EXPECT_FALSE(vm.temperature(TempReading::Category::ssd));
    vm.stop();
}
