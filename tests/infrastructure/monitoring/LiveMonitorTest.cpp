#include "MachineFixture.h"
#include "infrastructure/monitoring/LiveMonitor.h"
#include "infrastructure/network/NetworkInfoService.h"
#include "testkit/SnapshotSources.h"
#include "testkit/Wait.h"

#include <QCoreApplication>

#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <vector>

using namespace ovra;

namespace {
class FakeSource : public MonitorSources {
public:
    std::atomic<int> samples{0}, processCalls{0}, frequencyCalls{0}, detailReads{0}, machineReads{0};
    std::mutex mutex;
    std::function<SystemSnapshot(int)> makeSnapshot = [](int n) {
        SystemSnapshot s;
        s.cpuUsage = n / 100.0;
        s.memoryUsed = 50;
        s.memoryTotal = 100;
        s.gpuUsage = 0.3;
        s.netDownBytesPerSec = n;
        s.perCore = {0.1, 0.2};
        return s;
    };
    std::optional<CpuFrequencyPair> frequency = CpuFrequencyPair{3000.0, 1000.0};

    SystemSnapshot sample() override { return makeSnapshot(++samples); }
    MachineInfo machineInfo() override {
        ++machineReads;
        return {};
    }
    std::optional<VolumeCapacity> homeCapacity() override { return std::nullopt; }
    TopProcesses topProcesses(int top) override {
        ++processCalls;
        TopProcesses t;
        for (int i = 0; i < top + 2; ++i) t.byCPU.push_back({i + 1, "p", 1.0, 10});
        t.byCPU.resize(static_cast<std::size_t>(top));
        t.byMemory = t.byCPU;
        return t;
    }
    std::optional<CpuFrequencyPair> cpuFrequency() override {
        ++frequencyCalls;
        std::lock_guard g(mutex);
        return frequency;
    }
    std::atomic<bool> detailThrows{false};
    DetailReading readDetail() override {
        ++detailReads;
        if (detailThrows) throw std::runtime_error("unreadable");
        return {};
    }
    void recordHistory(const MetricsHistoryPoint&, double) override {}
    void flushHistory() override {}
    void notifyAlert(const std::string&, const std::string&, const std::string&) override {}
};

// Lanes that take a step and publish it at once on the calling thread: with no event loop
// running, the timer of a lease never fires and the test drives every tick.
LiveMonitor::Lanes inline_() {
    const auto now = [](const LiveMonitor::Step& step) { step()(); };
    return {now, now};
}

// Runs the event loop until `done` or two seconds pass.
bool waitFor(const std::function<bool()>& done, int ms = 2000) { return test::waitUntil(done, ms); }

} // namespace

TEST(LiveMonitor, LeaseTicksAtOnceAndAlternatesProcessesAndFrequencies) {
    auto source = std::make_shared<FakeSource>();
    LiveMonitor engine(source, inline_());
    int changes = 0;
    QObject::connect(&engine, &LiveMonitor::changed, &engine, [&] { ++changes; });
    const auto watch = engine.watchProcesses();           // a view that lists processes; read at once
    auto lease = engine.lease(LiveMonitor::pageInterval); // ticks are driven by hand below
    EXPECT_TRUE(engine.isRunning());
    ASSERT_EQ(changes, 1);
    ASSERT_TRUE(engine.snapshot());
    EXPECT_EQ(engine.topByCPU().size(), 6u);
    EXPECT_FALSE(engine.cpuFreqP());
    EXPECT_EQ(source->frequencyCalls, 0);

    engine.tick();
    ASSERT_EQ(changes, 2);
    EXPECT_EQ(engine.cpuFreqP(), 3000.0);
    EXPECT_EQ(engine.cpuFreqE(), 1000.0);
    EXPECT_EQ(source->processCalls, 2); // the watch's own reading, then the first tick's

    // A failed measurement keeps the previous frequencies; an empty process list replaces.
    {
        std::lock_guard g(source->mutex);
        source->frequency.reset();
    }
    engine.tick(); // processes
    ASSERT_EQ(changes, 3);
    engine.tick(); // frequencies (fail)
    ASSERT_EQ(changes, 4);
    EXPECT_EQ(engine.cpuFreqP(), 3000.0);
    // A measurement of the performance cluster alone keeps the efficiency value.
    {
        std::lock_guard g(source->mutex);
        source->frequency = CpuFrequencyPair{2500.0, std::nullopt};
    }
    engine.tick();
    ASSERT_EQ(changes, 5);
    engine.tick();
    ASSERT_EQ(changes, 6);
    EXPECT_EQ(engine.cpuFreqP(), 2500.0);
    EXPECT_EQ(engine.cpuFreqE(), 1000.0);

    // A machine without an efficiency cluster never publishes one.
    auto flat = std::make_shared<FakeSource>();
    flat->frequency = CpuFrequencyPair{2500.0, std::nullopt};
    LiveMonitor single(flat, inline_());
    int published = 0;
    QObject::connect(&single, &LiveMonitor::changed, &single, [&] { ++published; });
    auto singleLease = single.lease(LiveMonitor::pageInterval);
    ASSERT_EQ(published, 1);
    single.tick();
    ASSERT_EQ(published, 2);
    EXPECT_EQ(single.cpuFreqP(), 2500.0);
    EXPECT_FALSE(single.cpuFreqE());
    EXPECT_EQ(engine.cpuHistory().size(), 6u);
}

TEST(LiveMonitor, LeasesAndParityAcrossRestarts) {
    auto source = std::make_shared<FakeSource>();
    LiveMonitor engine(source, inline_());
    int changes = 0;
    QObject::connect(&engine, &LiveMonitor::changed, &engine, [&] { ++changes; });
    const auto watch = engine.watchProcesses(); // one reading at once
    auto first = engine.lease(LiveMonitor::pageInterval);
    {
        auto second = engine.lease(LiveMonitor::pageInterval);
        EXPECT_EQ(engine.leaseCount(), 2);
    }
    EXPECT_EQ(engine.leaseCount(), 1);
    EXPECT_TRUE(engine.isRunning());
    ASSERT_EQ(changes, 1);
    engine.tick();
    ASSERT_EQ(changes, 2);
    engine.tick();
    // A moved lease holds once; the end of the last one stops the timer.
    auto moved = std::move(first);
    EXPECT_FALSE(first);
    EXPECT_EQ(engine.leaseCount(), 1);
    first.reset(); // an emptied lease ends nothing
    EXPECT_TRUE(engine.isRunning());
    moved.reset();
    EXPECT_FALSE(engine.isRunning());
    moved.reset();
    EXPECT_EQ(engine.leaseCount(), 0);
    ASSERT_EQ(changes, 3);
    EXPECT_EQ(source->processCalls, 3);
    EXPECT_EQ(source->frequencyCalls, 1);
    auto again = engine.lease(LiveMonitor::pageInterval); // the fourth tick: a frequency tick
    ASSERT_EQ(changes, 4);
    EXPECT_EQ(source->frequencyCalls, 2);
    EXPECT_EQ(source->processCalls, 3);
}

// Reading every process costs more than the rest of a tick: the ticks read them only while a
// view that lists them holds a watch (and on the first tick, so that a view finds lists with
// their rows), and a view that comes on screen gets a reading at once, apart from the ticks (no
// history point more), even between two of the ticks' readings.
TEST(LiveMonitor, ProcessesAreReadOnlyWhileAViewWatchesThem) {
    auto source = std::make_shared<FakeSource>();
    LiveMonitor engine(source, inline_());
    int changes = 0, readings = 0;
    QObject::connect(&engine, &LiveMonitor::changed, &engine, [&] { ++changes; });
    QObject::connect(&engine, &LiveMonitor::processesChanged, &engine, [&] { ++readings; });
    auto lease = engine.lease(LiveMonitor::pageInterval); // tick 0
    EXPECT_EQ(source->processCalls, 1);
    EXPECT_EQ(engine.topByCPU().size(), 6u);
    for (int i = 0; i < 5; ++i) engine.tick(); // 1-5, two of them process ticks
    EXPECT_EQ(source->processCalls, 1);

    // Tick 6 would read them; the watch begun before it reads at once, tick 6 again.
    auto cpuTab = engine.watchProcesses();
    EXPECT_EQ(source->processCalls, 2);
    EXPECT_EQ(readings, 1);
    EXPECT_EQ(engine.topByCPU().size(), 6u);
    EXPECT_EQ(engine.topByMemory().size(), 6u);
    EXPECT_EQ(changes, 6);
    EXPECT_EQ(engine.cpuHistory().size(), 6u);
    engine.tick(); // 6
    engine.tick(); // 7: a frequency tick
    EXPECT_EQ(source->processCalls, 3);
    EXPECT_EQ(readings, 1); // the ticks' readings come with changed()

    // A second view finds the lists read; the end of one of two watches keeps the readings.
    {
        auto trayPanel = engine.watchProcesses();
        EXPECT_EQ(engine.processWatchCount(), 2);
        EXPECT_EQ(source->processCalls, 3);
    }
    engine.tick(); // 8
    EXPECT_EQ(source->processCalls, 4);

    // None left: the ticks leave them out, and the lists stay as last read.
    cpuTab.reset();
    EXPECT_EQ(engine.processWatchCount(), 0);
    EXPECT_EQ(engine.leaseCount(), 1);         // a watch is no lease
    for (int i = 0; i < 4; ++i) engine.tick(); // 9-12
    EXPECT_EQ(source->processCalls, 4);
    EXPECT_EQ(engine.topByCPU().size(), 6u);

    // The next view to come reads them at once again, on an odd tick too.
    engine.tick(); // 13
    auto memoryTab = engine.watchProcesses();
    EXPECT_EQ(source->processCalls, 5);
    EXPECT_EQ(readings, 2);

    // A reading that fails publishes nothing and holds back no later one.
    struct Unreadable : FakeSource {
        TopProcesses topProcesses(int) override {
            ++processCalls;
            throw std::runtime_error("unreadable");
        }
    };
    auto unreadable = std::make_shared<Unreadable>();
    LiveMonitor failing(unreadable, inline_());
    int failed = 0;
    QObject::connect(&failing, &LiveMonitor::processesChanged, &failing, [&] { ++failed; });
    failing.watchProcesses().reset();
    const auto again = failing.watchProcesses();
    EXPECT_EQ(unreadable->processCalls, 2);
    EXPECT_EQ(failed, 0);
    EXPECT_TRUE(failing.topByCPU().empty());
}

TEST(LiveMonitor, HistoriesAreCappedAndFallBackToZero) {
    auto source = std::make_shared<FakeSource>();
    source->makeSnapshot = [](int n) {
        SystemSnapshot s;
        s.cpuUsage = n;
        s.perCore = {static_cast<double>(n)};
        s.diskWriteBytesPerSec = 2.0 * n;
        return s; // no GPU, no memory total
    };
    LiveMonitor engine(source);
    int changes = 0;
    QObject::connect(&engine, &LiveMonitor::changed, &engine, [&] { ++changes; });
    auto lease = engine.lease(3600);
    for (int i = 1; i < 70; ++i) {
        ASSERT_TRUE(waitFor([&] { return changes == i; }));
        engine.tick();
    }
    ASSERT_TRUE(waitFor([&] { return changes == 70; }));
    EXPECT_EQ(engine.cpuHistory().size(), 60u);
    EXPECT_EQ(engine.cpuHistory().front(), 11.0);
    EXPECT_EQ(engine.cpuHistory().back(), 70.0);
    EXPECT_EQ(engine.perCoreHistory().size(), 60u);
    EXPECT_EQ(engine.perCoreHistory().front(), std::vector<double>{11.0});
    EXPECT_TRUE(engine.gpuHistory().empty()); // no GPU: no GPU history
    EXPECT_EQ(engine.memHistory().back(), 0.0);
    EXPECT_EQ(engine.diskWriteHistory().size(), 60u);
    EXPECT_EQ(engine.diskWriteHistory().back(), 140.0);
}

TEST(LiveMonitor, TimerTicksAndIntervalChanges) {
    auto source = std::make_shared<FakeSource>();
    LiveMonitor engine(source);
    int changes = 0;
    QObject::connect(&engine, &LiveMonitor::changed, &engine, [&] { ++changes; });
    auto lease = engine.lease(0.01);
    ASSERT_TRUE(waitFor([&] { return changes >= 3; }));
    lease.reset();
    EXPECT_FALSE(engine.isRunning());

    // The timer runs at the shortest interval a lease asks for; a change of it restarts the
    // timer without an immediate tick.
    auto quiet = std::make_shared<FakeSource>();
    LiveMonitor slow(quiet);
    int published = 0;
    QObject::connect(&slow, &LiveMonitor::changed, &slow, [&] { ++published; });
    auto tray = slow.lease(7200);
    ASSERT_TRUE(waitFor([&] { return published == 1; }));
    EXPECT_DOUBLE_EQ(slow.interval(), 7200);
    auto page = slow.lease(3600);
    EXPECT_TRUE(slow.isRunning());
    EXPECT_DOUBLE_EQ(slow.interval(), 3600);
    auto longer = slow.lease(10'000); // a longer one changes nothing
    EXPECT_DOUBLE_EQ(slow.interval(), 3600);
    page.reset();
    EXPECT_DOUBLE_EQ(slow.interval(), 7200);
    EXPECT_TRUE(slow.isRunning());
    waitFor([] { return false; }, 100); // let anything that was wrongly queued arrive
    EXPECT_EQ(quiet->samples, 1);
    tray.reset();
    longer.reset();
    EXPECT_FALSE(slow.isRunning());
}

TEST(LiveMonitor, LateResultsOfADestroyedMonitorAreDropped) {
    auto source = std::make_shared<FakeSource>();
    {
        LiveMonitor engine(source);
        auto lease = engine.lease();
        ASSERT_TRUE(waitFor([&] { return !engine.isSampling(); }));
        engine.tick(); // still on its way when the engine goes
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(source->samples, 2);

    // A lease that outlives its engine ends nothing.
    MetricsLease outliving;
    {
        LiveMonitor engine(source);
        outliving = engine.lease(3600);
        EXPECT_TRUE(outliving);
    }
    EXPECT_FALSE(outliving);
    outliving.reset();
}

TEST(LiveMonitor, TicksWhileASampleIsOnItsWayAreSkippedNotQueued) {
    auto source = std::make_shared<FakeSource>();
    std::mutex gate;
    std::unique_lock hold(gate);
    source->makeSnapshot = [&gate](int n) {
        std::lock_guard wait(gate); // a slow read: blocks until the test lets it go
        SystemSnapshot s;
        s.cpuUsage = n;
        return s;
    };
    LiveMonitor engine(source);
    int changes = 0;
    QObject::connect(&engine, &LiveMonitor::changed, &engine, [&] { ++changes; });
    auto lease = engine.lease(3600);
    EXPECT_TRUE(engine.isSampling());
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(engine.tick());
    hold.unlock();
    ASSERT_TRUE(waitFor([&] { return changes == 1; }));
    EXPECT_FALSE(engine.isSampling());
    EXPECT_TRUE(engine.tick());
    ASSERT_TRUE(waitFor([&] { return changes == 2; }));
    // Only the two steps that started were sampled; the skipped ticks left nothing behind.
    EXPECT_EQ(source->samples, 2);
    EXPECT_EQ(engine.cpuHistory(), (std::vector<double>{1.0, 2.0}));

    // A source that throws ends its step; the next tick samples again.
    source->makeSnapshot = [](int n) -> SystemSnapshot {
        if (n == 3) throw std::runtime_error("unreadable");
        SystemSnapshot s;
        s.cpuUsage = n;
        return s;
    };
    engine.tick();
    ASSERT_TRUE(waitFor([&] { return !engine.isSampling(); }));
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(engine.tick());
    ASSERT_TRUE(waitFor([&] { return changes == 3; }));
    EXPECT_EQ(engine.cpuHistory().back(), 4.0);
}

// Whatever the rate, the processes are read about every 2 s and the detail pass runs about
// every 6 s, or at the pace a lease asks for; below 2 s the frequencies are measured on the
// ticks between two process readings.
TEST(LiveMonitor, SlowReadingsKeepTheirPaceAtEveryRate) {
    struct Case {
        double interval;
        std::int64_t tick;
        LiveMonitor::Reads reads;
        std::optional<double> detail = std::nullopt;
    };
    using R = LiveMonitor::Reads;
    const Case cases[] = {
        {2.0, 0, R{true, false, true}},
        {2.0, 1, R{true, false, false}},
        {2.0, 3, R{true, false, true}},
        {5.0, 2, R{true, false, false}},
        {5.0, 6, R{true, false, true}},
        {1.0, 0, R{true, false, true}},
        {1.0, 1, R{false, true, false}},
        {1.0, 2, R{true, false, false}},
        {1.0, 3, R{false, true, false}},
        {1.0, 6, R{true, false, true}},
        {0.5, 1, R{false, true, false}},
        {0.5, 2, R{false, false, false}},
        {0.5, 4, R{true, false, false}},
        {0.5, 12, R{true, false, true}},
        {1.5, 1, R{true, false, false}},
        {0.0, 1, R{true, false, false}},
        {std::numeric_limits<double>::quiet_NaN(), 3, R{true, false, true}},
        // A page's detail pace: every second, every two or three seconds at a tick a second.
        {1.0, 1, R{false, true, true}, 1.0},
        {1.0, 2, R{true, false, true}, 2.0},
        {1.0, 3, R{false, true, false}, 2.0},
        {1.0, 3, R{false, true, true}, 3.0},
        {1.0, 4, R{true, false, false}, 3.0},
        // A pace not longer than the interval: every tick.
        {2.0, 1, R{true, false, true}, 1.0},
        {0.5, 3, R{false, false, false}, 2.0},
        {0.5, 4, R{true, false, true}, 2.0},
    };
    for (const auto& c : cases) {
        const auto r = LiveMonitor::readsOf(c.tick, c.interval, c.detail);
        EXPECT_EQ(r, c.reads) << c.interval << " s, tick " << c.tick << ": " << r.processes << r.frequency << r.detail;
    }
}

// The detail pace is the fastest one a living lease asks for: a page that asks for a faster one
// gets a pass at once, the end of its lease brings the monitor's own pace back.
TEST(LiveMonitor, LeasesSetTheDetailPace) {
    auto source = std::make_shared<FakeSource>();
    LiveMonitor engine(source, inline_());
    auto tray = engine.lease(2.0);
    EXPECT_FALSE(engine.detailInterval());
    EXPECT_EQ(source->detailReads, 1); // the first tick's
    {
        auto page = engine.lease(1.0, true, 3.0);
        EXPECT_EQ(engine.detailInterval(), 3.0);
        EXPECT_EQ(source->detailReads, 2);
        auto faster = engine.lease(1.0, true, 1.0);
        EXPECT_EQ(engine.detailInterval(), 1.0);
        EXPECT_EQ(source->detailReads, 3);
        auto slower = engine.lease(1.0, true, 6.0); // a slower pace asks for nothing now
        EXPECT_EQ(source->detailReads, 3);
        for (int i = 0; i < 3; ++i) engine.tick();
        EXPECT_EQ(source->detailReads, 6);
        faster.reset();
        EXPECT_EQ(engine.detailInterval(), 3.0);
        for (int i = 0; i < 3; ++i) engine.tick(); // ticks 4-6: one pass at tick 6
        EXPECT_EQ(source->detailReads, 7);
    }
    EXPECT_FALSE(engine.detailInterval());
    EXPECT_EQ(engine.interval(), 2.0);
    engine.tick(); // tick 7 of 2 s: the monitor's own pace, every third tick
    engine.tick();
    EXPECT_EQ(source->detailReads, 7);
    engine.tick();
    EXPECT_EQ(source->detailReads, 8);
}

// While the app builds and paints its first window the slow readings no view asked for wait:
// the first tick leaves out the processes, the machine facts and the detail pass, and the
// release reads what was held back, once; what a view or a page asked for is read at once, and
// not again.
TEST(LiveMonitor, HeldReadingsWaitForTheReleaseUnlessAViewAsks) {
    struct Case {
        const char* name;
        std::function<std::vector<MetricsLease>(LiveMonitor&)> whileHeld;
        int processes, details;           // read while held
        int processesAfter, detailsAfter; // read once released
        int processReadings;              // processesChanged() in all
    };
    const Case cases[] = {
        {"the first tick",
         [](LiveMonitor& m) {
             std::vector<MetricsLease> held;
             held.push_back(m.lease(2.0));
             return held;
         },
         0, 0, 1, 1, 1},
        {"a view that lists processes",
         [](LiveMonitor& m) {
             std::vector<MetricsLease> held;
             held.push_back(m.lease(2.0));
             held.push_back(m.watchProcesses());
             return held;
         },
         1, 0, 1, 1, 1},
        {"a page that asks for a detail pace",
         [](LiveMonitor& m) {
             std::vector<MetricsLease> held;
             held.push_back(m.lease(1.0, true, 3.0));
             return held;
         },
         0, 1, 1, 1, 1},
        {"no tick yet", [](LiveMonitor&) { return std::vector<MetricsLease>(); }, 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto source = std::make_shared<FakeSource>();
        LiveMonitor engine(source, inline_());
        int readings = 0;
        QObject::connect(&engine, &LiveMonitor::processesChanged, &engine, [&] { ++readings; });
        engine.holdUnaskedReadings();
        const auto leases = c.whileHeld(engine);
        EXPECT_EQ(source->processCalls, c.processes);
        EXPECT_EQ(source->detailReads, c.details);
        EXPECT_EQ(source->machineReads, 0);
        EXPECT_FALSE(engine.machineInfo());
        engine.releaseUnaskedReadings();
        EXPECT_EQ(source->processCalls, c.processesAfter);
        EXPECT_EQ(source->detailReads, c.detailsAfter);
        EXPECT_EQ(source->machineReads, 1);
        EXPECT_TRUE(engine.machineInfo());
        EXPECT_EQ(readings, c.processReadings);
        EXPECT_EQ(engine.topByCPU().size(), c.processesAfter ? 6u : 0u);
        // Released: nothing more to read, and the ticks read as they always do.
        engine.releaseUnaskedReadings();
        EXPECT_EQ(source->processCalls, c.processesAfter);
        EXPECT_EQ(source->detailReads, c.detailsAfter);
        EXPECT_EQ(source->machineReads, 1);
        engine.tick();
        EXPECT_EQ(source->machineReads, 1);
    }
}

// One tick in three (at 2 s) hands a detail pass to its lane; its readings publish on their
// own, with their frequencies merged like the tick's measurements.
TEST(LiveMonitor, DetailPassesPublishTheirReadings) {
    auto source = std::make_shared<FakeSource>();
    std::vector<LiveMonitor::Step> held;
    LiveMonitor::Lanes lanes = inline_();
    lanes.detail = [&held](LiveMonitor::Step step) { held.push_back(std::move(step)); };
    LiveMonitor engine(source, lanes);
    int details = 0;
    QObject::connect(&engine, &LiveMonitor::detailChanged, &engine, [&] { ++details; });
    auto lease = engine.lease(2.0);
    ASSERT_EQ(held.size(), 1u);
    for (int i = 0; i < 5; ++i) engine.tick(); // ticks 1-5: tick 3's pass waits behind the first
    EXPECT_EQ(held.size(), 1u);
    held.front()()();
    held.clear();
    EXPECT_EQ(details, 1);
    EXPECT_EQ(source->detailReads, 1);
    engine.tick(); // tick 6
    EXPECT_EQ(held.size(), 1u);

    // A pass that throws shows nothing, and the next one is read when due.
    source->detailThrows = true;
    held.front()()();
    held.clear();
    EXPECT_EQ(details, 1);
    source->detailThrows = false;
    for (int i = 0; i < 3; ++i) engine.tick(); // ticks 7-9
    ASSERT_EQ(held.size(), 1u);
    held.front()()();
    EXPECT_EQ(details, 2);
    EXPECT_EQ(source->detailReads, 3);
}

// The rows of the interfaces and the machine's rates come from one reading of /proc/net/dev:
// each tick gives the links of the last detail pass (every third tick at the tray's pace) that
// tick's rates, so a row moves with the total between the passes, and the rows of the counted
// links add up to it. A bridge's traffic, which its physical link carries too, has a row of its
// own but no share in the total.
TEST(LiveMonitor, InterfaceRowsTakeEveryTicksRatesAndAddUpToTheTotal) {
    test::TempDir d;
    test::writeLaptop(d);
    d.write("sys/class/net/eth0/type", "1\n");
    d.write("sys/class/net/eth0/uevent", "INTERFACE=eth0\n");
    d.mkdir("sys/class/net/eth0/device");
    d.write("sys/class/net/docker0/type", "1\n");
    d.write("sys/class/net/docker0/uevent", "DEVTYPE=bridge\n");
    d.mkdir("sys/class/net/docker0/bridge");
    const auto counters = [&](std::uint64_t eth, std::uint64_t bridge) {
        test::writeNetDev(d, test::netRow("lo", 7 * eth, 7 * eth) + test::netRow("eth0", eth, eth / 4) +
                                 test::netRow("docker0", bridge, bridge));
    };
    auto now = LiveMetricsSampler::Clock::time_point{std::chrono::seconds(1000)};
    LiveMetricsSampler::Options options;
    options.root = d.path();
    options.home = d.path();
    options.volume = [](const std::filesystem::path&) { return std::optional<VolumeSpace>(VolumeSpace{1000, 300, 250}); };
    options.clock = [&now] { return now; };
    auto sampler = std::make_shared<LiveMetricsSampler>(options);
    NetworkSources net;
    net.counters = [&d] { return readNetDevCounters(d.path()); };
    net.addresses = [] {
        using F = InterfaceAddressEntry::Family;
        return std::vector<InterfaceAddressEntry>{{"eth0", F::ipv4, "10.0.0.2", {}}, {"docker0", F::ipv4, "172.17.0.1", {}}};
    };
    net.linkInfo = [&d](const std::string& name) { return readNetLinkInfo(d.path(), name); };
    struct Sources : test::SnapshotSources {
        std::shared_ptr<LiveMetricsSampler> sampler;
        std::unique_ptr<NetworkInfoService> network;
        int detailReads = 0;
        SystemSnapshot sample() override { return sampler->sample(); }
        DetailReading readDetail() override {
            ++detailReads;
            DetailReading r;
            r.interfaces = network->links();
            return r;
        }
    };
    auto sources = std::make_shared<Sources>();
    sources->sampler = sampler;
    sources->network = std::make_unique<NetworkInfoService>(NetworkEndpoints{}, net, [&now] { return now; });
    LiveMonitor engine(sources, inline_());

    std::uint64_t eth = 1'000'000, bridge = 50'000;
    counters(eth, bridge);
    auto lease = engine.lease(2.0); // the tray's pace; the first tick reads the links
    ASSERT_EQ(sources->detailReads, 1);
    // Bytes over each 2 s: the wire's, then the bridge's.
    const std::pair<std::uint64_t, std::uint64_t> steps[] = {{24'000, 0}, {24'000, 6'000}, {0, 2'000},    {3'000'000, 1'000'000},
                                                             {1'998, 0},  {0, 0},          {8'000, 8'000}};
    int tick = 0;
    for (const auto& [wire, relayed] : steps) {
        SCOPED_TRACE(++tick);
        eth += wire;
        bridge += relayed;
        counters(eth, bridge);
        now += std::chrono::seconds(2);
        engine.tick();
        const auto& rows = engine.interfaces();
        ASSERT_EQ(rows.size(), 2u);
        const auto row = [&](const char* id) {
            return *std::find_if(rows.begin(), rows.end(), [&](const NetworkInterfaceInfo& i) { return i.id == id; });
        };
        EXPECT_DOUBLE_EQ(row("eth0").downBytesPerSec, wire / 2.0);
        EXPECT_DOUBLE_EQ(row("eth0").upBytesPerSec, static_cast<double>(eth / 4 - (eth - wire) / 4) / 2);
        EXPECT_TRUE(row("eth0").counted);
        EXPECT_DOUBLE_EQ(row("docker0").downBytesPerSec, relayed / 2.0);
        EXPECT_FALSE(row("docker0").counted);
        double down = 0, up = 0;
        for (const auto& r : rows)
            if (r.counted) {
                down += r.downBytesPerSec;
                up += r.upBytesPerSec;
            }
        EXPECT_EQ(down, engine.snapshot()->netDownBytesPerSec);
        EXPECT_EQ(up, engine.snapshot()->netUpBytesPerSec);
    }
    EXPECT_EQ(sources->detailReads, 3); // the links were read on ticks 0, 3 and 6 only
}
