#include "infrastructure/monitoring/MetricsEngine.h"
#include "testkit/Wait.h"

#include <QCoreApplication>

#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <stdexcept>

using namespace ovra;

namespace {
class FakeSource : public MetricsSource {
public:
    std::atomic<int> samples{0}, processCalls{0}, frequencyCalls{0};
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
    TopProcesses processes(int top) override {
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
};

// Runs the event loop until `done` or two seconds pass.
bool waitFor(const std::function<bool()>& done, int ms = 2000) { return test::waitUntil(done, ms); }

} // namespace

TEST(MetricsEngine, LeaseTicksAtOnceAndAlternatesProcessesAndFrequencies) {
    auto source = std::make_shared<FakeSource>();
    MetricsEngine engine(source);
    int changes = 0;
    QObject::connect(&engine, &MetricsEngine::changed, &engine, [&] { ++changes; });
    auto lease = engine.lease(3600); // ticks are driven by hand below
    EXPECT_TRUE(engine.isRunning());
    ASSERT_TRUE(waitFor([&] { return changes == 1; }));
    ASSERT_TRUE(engine.snapshot());
    EXPECT_EQ(engine.topByCPU().size(), 6u);
    EXPECT_FALSE(engine.cpuFreqP());
    EXPECT_EQ(source->frequencyCalls, 0);

    engine.tick();
    ASSERT_TRUE(waitFor([&] { return changes == 2; }));
    EXPECT_EQ(engine.cpuFreqP(), 3000.0);
    EXPECT_EQ(engine.cpuFreqE(), 1000.0);
    EXPECT_EQ(source->processCalls, 1);

    // A failed measurement keeps the previous frequencies; an empty process list replaces.
    {
        std::lock_guard g(source->mutex);
        source->frequency.reset();
    }
    engine.tick(); // processes
    ASSERT_TRUE(waitFor([&] { return changes == 3; }));
    engine.tick(); // frequencies (fail)
    ASSERT_TRUE(waitFor([&] { return changes == 4; }));
    EXPECT_EQ(engine.cpuFreqP(), 3000.0);
    // A measurement of the performance cluster alone keeps the efficiency value.
    {
        std::lock_guard g(source->mutex);
        source->frequency = CpuFrequencyPair{2500.0, std::nullopt};
    }
    engine.tick();
    ASSERT_TRUE(waitFor([&] { return changes == 5; }));
    engine.tick();
    ASSERT_TRUE(waitFor([&] { return changes == 6; }));
    EXPECT_EQ(engine.cpuFreqP(), 2500.0);
    EXPECT_EQ(engine.cpuFreqE(), 1000.0);

    // A machine without an efficiency cluster never publishes one.
    auto flat = std::make_shared<FakeSource>();
    flat->frequency = CpuFrequencyPair{2500.0, std::nullopt};
    MetricsEngine single(flat);
    int published = 0;
    QObject::connect(&single, &MetricsEngine::changed, &single, [&] { ++published; });
    auto singleLease = single.lease(3600);
    ASSERT_TRUE(waitFor([&] { return published == 1; }));
    single.tick();
    ASSERT_TRUE(waitFor([&] { return published == 2; }));
    EXPECT_EQ(single.cpuFreqP(), 2500.0);
    EXPECT_FALSE(single.cpuFreqE());
    EXPECT_EQ(engine.cpuHistory().size(), 6u);
}

TEST(MetricsEngine, LeasesAndParityAcrossRestarts) {
    auto source = std::make_shared<FakeSource>();
    MetricsEngine engine(source);
    int changes = 0;
    QObject::connect(&engine, &MetricsEngine::changed, &engine, [&] { ++changes; });
    auto first = engine.lease(3600);
    {
        auto second = engine.lease(3600);
        EXPECT_EQ(engine.leaseCount(), 2);
    }
    EXPECT_EQ(engine.leaseCount(), 1);
    EXPECT_TRUE(engine.isRunning());
    ASSERT_TRUE(waitFor([&] { return changes == 1; }));
    engine.tick();
    ASSERT_TRUE(waitFor([&] { return changes == 2; }));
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
    ASSERT_TRUE(waitFor([&] { return changes == 3; })); // work submitted before the stop still publishes
    EXPECT_EQ(source->processCalls, 2);
    EXPECT_EQ(source->frequencyCalls, 1);
    auto again = engine.lease(3600); // the fourth tick: a frequency tick
    ASSERT_TRUE(waitFor([&] { return changes == 4; }));
    EXPECT_EQ(source->frequencyCalls, 2);
    EXPECT_EQ(source->processCalls, 2);
}

TEST(MetricsEngine, HistoriesAreCappedAndFallBackToZero) {
    auto source = std::make_shared<FakeSource>();
    source->makeSnapshot = [](int n) {
        SystemSnapshot s;
        s.cpuUsage = n;
        s.perCore = {static_cast<double>(n)};
        return s; // no GPU, no memory total
    };
    MetricsEngine engine(source);
    int changes = 0;
    QObject::connect(&engine, &MetricsEngine::changed, &engine, [&] { ++changes; });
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
    EXPECT_EQ(engine.gpuHistory().back(), 0.0);
    EXPECT_EQ(engine.memHistory().back(), 0.0);
}

TEST(MetricsEngine, TimerTicksAndIntervalChanges) {
    auto source = std::make_shared<FakeSource>();
    MetricsEngine engine(source);
    int changes = 0;
    QObject::connect(&engine, &MetricsEngine::changed, &engine, [&] { ++changes; });
    auto lease = engine.lease(0.01);
    ASSERT_TRUE(waitFor([&] { return changes >= 3; }));
    lease.reset();
    EXPECT_FALSE(engine.isRunning());

    // The timer runs at the shortest interval a lease asks for; a change of it restarts the
    // timer without an immediate tick.
    auto quiet = std::make_shared<FakeSource>();
    MetricsEngine slow(quiet);
    int published = 0;
    QObject::connect(&slow, &MetricsEngine::changed, &slow, [&] { ++published; });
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

TEST(MetricsEngine, LateResultsOfADestroyedEngineAreDropped) {
    auto source = std::make_shared<FakeSource>();
    {
        MetricsEngine engine(source);
        auto lease = engine.lease();
        ASSERT_TRUE(waitFor([&] { return !engine.isSampling(); }));
        engine.tick(); // still on its way when the engine goes
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(source->samples, 2);

    // A lease that outlives its engine ends nothing.
    MetricsLease outliving;
    {
        MetricsEngine engine(source);
        outliving = engine.lease(3600);
        EXPECT_TRUE(outliving);
    }
    EXPECT_FALSE(outliving);
    outliving.reset();
}

TEST(MetricsEngine, TicksWhileASampleIsOnItsWayAreSkippedNotQueued) {
    auto source = std::make_shared<FakeSource>();
    std::mutex gate;
    std::unique_lock hold(gate);
    source->makeSnapshot = [&gate](int n) {
        std::lock_guard wait(gate); // a slow read: blocks until the test lets it go
        SystemSnapshot s;
        s.cpuUsage = n;
        return s;
    };
    MetricsEngine engine(source);
    int changes = 0;
    QObject::connect(&engine, &MetricsEngine::changed, &engine, [&] { ++changes; });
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
