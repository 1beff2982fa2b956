#include "AppModelFixture.h"
#include "testkit/Wait.h"

#include <gtest/gtest.h>
#include <mutex>

using namespace ovra;
using namespace ovra::test;
using namespace std::chrono_literals;

TEST(MonitorTick, HistoriesHoldTheNewestSixtyValuesInTheirUnits) {
    AppModelFixture f;
    f.machine->next.memoryTotal = 0; // no total: the memory share counts as 0
    auto model = f.makeModel();
    for (int i = 1; i <= 70; ++i) {
        f.machine->next.cpuUsage = i / 100.0;
        f.machine->next.memoryUsed = 25;
        f.machine->next.memoryTotal = 100;
        f.machine->next.netDownBytesPerSec = i;
        f.machine->next.diskWriteBytesPerSec = 2.0 * i;
        model->refreshMetrics();
    }
    for (const auto* h : {&model->cpuHistory(), &model->memHistory(), &model->netDownHistory(), &model->netUpHistory(),
                          &model->diskReadHistory(), &model->diskWriteHistory()})
        EXPECT_EQ(h->size(), 60u);
    EXPECT_DOUBLE_EQ(model->cpuHistory().front(), 0.11);
    EXPECT_DOUBLE_EQ(model->cpuHistory().back(), 0.70);
    EXPECT_DOUBLE_EQ(model->memHistory().back(), 0.25);
    EXPECT_TRUE(model->gpuHistory().empty()); // no GPU reading: no GPU history
    EXPECT_DOUBLE_EQ(model->netDownHistory().back(), 70.0);
    EXPECT_DOUBLE_EQ(model->diskWriteHistory().back(), 140.0);
    EXPECT_EQ(f.machine->macInfoCalls, 1); // machine facts on the first tick only
    EXPECT_EQ(model->machineInfo()->model, "Fixture");
    ASSERT_TRUE(model->capacity());
    EXPECT_EQ(model->capacity()->available, 400);
    EXPECT_EQ(model->topByCPU().size(), 4u);
    EXPECT_EQ(model->topByMemory().size(), 4u);

    f.machine->capacity.reset();
    model->refreshMetrics();
    EXPECT_FALSE(model->capacity());
}

TEST(MonitorTick, PeaksNeverDecrease) {
    AppModelFixture f;
    auto model = f.makeModel();
    for (double down : {500.0, 2000.0, 100.0, 0.0}) {
        f.machine->next.netDownBytesPerSec = down;
        f.machine->next.netUpBytesPerSec = down / 2;
        model->refreshMetrics();
    }
    EXPECT_EQ(model->netDownPeak(), 2000.0);
    EXPECT_EQ(model->netUpPeak(), 1000.0);
}

TEST(MonitorTick, SessionBytesCountOnlyIntervalsBetweenZeroAndThirtySeconds) {
    AppModelFixture f;
    f.machine->next.netDownBytesPerSec = 1'000'000;
    f.machine->next.netUpBytesPerSec = 10'000;
    auto model = f.makeModel(); // the first tick counts nothing
    EXPECT_EQ(model->sessionDownBytes(), 0);

    const struct {
        std::chrono::milliseconds step;
        std::int64_t wantDown;
    } steps[] = {
        {2000ms, 2'000'000},                   // rate times the measured interval
        {2500ms, 4'500'000}, {45s, 4'500'000}, // a long gap is skipped...
        {2000ms, 6'500'000},                   // ...and counting resumes
        {0ms, 6'500'000},                      // no time passed
        {-3s, 6'500'000},                      // the clock went back
        {30s, 6'500'000},                      // 30 s is already a gap
        {29s, 35'500'000},
    };
    for (const auto& s : steps) {
        f.now += s.step;
        model->refreshMetrics();
        EXPECT_EQ(model->sessionDownBytes(), s.wantDown) << s.step.count();
    }
    EXPECT_EQ(model->sessionUpBytes(), 355'000);

    f.machine->next.netDownBytesPerSec = std::numeric_limits<double>::infinity();
    f.now += 2s;
    model->refreshMetrics();
    EXPECT_EQ(model->sessionDownBytes(), 35'500'000); // a non-finite product adds nothing
    f.machine->next.netDownBytesPerSec = 1e300;
    f.now += 2s;
    model->refreshMetrics();
    EXPECT_EQ(model->sessionDownBytes(), std::numeric_limits<std::int64_t>::max()); // saturates
}

TEST(MonitorTick, DetailEveryThirdTickAndNeverPiledUp) {
    AppModelFixture f;
    CpuFrequencyPair freq;
    freq.performance = 3200;
    freq.efficiency = 2100;
    f.machine->detail.frequency = freq;
    f.machine->detail.fans = {FanInfo{0, 1200, {}, {}, {}}};
    f.machine->detail.gpu = GPUInfo{"GPU", {}, {}, {}};
    auto model = f.makeModel(); // call 1 queues
    ASSERT_EQ(f.detailJobs.size(), 1u);
    f.runDetailJobs();
    EXPECT_EQ(model->cpuFreqP(), 3200.0);
    EXPECT_EQ(model->fans().size(), 1u);
    EXPECT_TRUE(model->gpuInfo());

    model->refreshMetrics(); // 2
    model->refreshMetrics(); // 3
    EXPECT_TRUE(f.detailJobs.empty());
    f.machine->detail.frequency.reset();
    f.machine->detail.fans.clear();
    f.machine->detail.gpu.reset();
    model->refreshMetrics(); // 4 queues
    ASSERT_EQ(f.detailJobs.size(), 1u);
    f.runDetailJobs();
    EXPECT_EQ(model->cpuFreqP(), 3200.0); // no reading keeps the previous frequencies
    EXPECT_EQ(model->cpuFreqE(), 2100.0);
    EXPECT_TRUE(model->fans().empty()); // an empty list replaces the old one
    EXPECT_FALSE(model->gpuInfo());     // and a missing GPU clears the field

    // A refresh still running when its next turn comes is not queued a second time.
    for (int i = 0; i < 3; ++i) model->refreshMetrics(); // 5, 6, 7 (7 queues)
    ASSERT_EQ(f.detailJobs.size(), 1u);
    for (int i = 0; i < 3; ++i) model->refreshMetrics(); // 8, 9, 10 (10 is skipped)
    EXPECT_EQ(f.detailJobs.size(), 1u);
    f.runDetailJobs();
    for (int i = 0; i < 3; ++i) model->refreshMetrics(); // 11, 12, 13 (13 queues again)
    EXPECT_EQ(f.detailJobs.size(), 1u);
    EXPECT_EQ(model->detailTick(), 13);
}

// A detail pass that ends after its model is gone still reads the machine, and its readings
// reach no one: not the gone model, nor the model made after it, which takes only its own.
TEST(MonitorTick, DetailResultsForAGoneModelAreDropped) {
    AppModelFixture f;
    auto model = f.makeModel();
    ASSERT_EQ(f.detailJobs.size(), 1u);
    model.reset();
    auto next = f.makeModel();
    ASSERT_EQ(f.detailJobs.size(), 2u);
    f.machine->detail.fans = {FanInfo{.id = 1, .rpm = 1111}};
    auto gone = std::move(f.detailJobs.front());
    f.detailJobs.pop_front();
    gone();
    QCoreApplication::processEvents();
    EXPECT_EQ(f.machine->detailReads, 1);
    EXPECT_TRUE(next->fans().empty()) << "the gone model's readings reached the next one";
    f.machine->detail.fans = {FanInfo{.id = 2, .rpm = 2222}};
    f.runDetailJobs();
    EXPECT_EQ(f.machine->detailReads, 2);
    ASSERT_EQ(next->fans().size(), 1u);
    EXPECT_EQ(next->fans()[0].rpm, 2222);
}

TEST(MonitorTick, RecordsAPointEveryTickAndFlushesEveryThirtiethCall) {
    AppModelFixture f;
    f.machine->next.cpuUsage = 0.5;
    f.machine->next.memoryUsed = 3;
    f.machine->next.memoryTotal = 4;
    f.machine->next.gpuUsage = 0.25;
    f.machine->next.netUpBytesPerSec = 7;
    auto model = f.makeModel();
    for (int call = 2; call <= 90; ++call) {
        model->refreshMetrics();
        if (call == 29) {
            EXPECT_EQ(f.machine->flushes, 0);
        }
        if (call == 30) {
            EXPECT_EQ(f.machine->flushes, 1);
        }
        if (call == 59) {
            EXPECT_EQ(f.machine->flushes, 1);
        }
    }
    EXPECT_EQ(f.machine->flushes, 3);
    ASSERT_EQ(f.machine->recorded.size(), 90u);
    const auto& p = f.machine->recorded.back();
    EXPECT_EQ(p.t, f.wallNow);
    EXPECT_EQ(p.cpu, 0.5);
    EXPECT_EQ(p.mem, 0.75);
    EXPECT_EQ(p.gpu, 0.25);
    EXPECT_EQ(p.netUp, 7);
}

TEST(MonitorTick, AlertsFireOnceTheBreachLastedItsDurationAndNeverWithoutAValue) {
    AppModelFixture f;
    auto model = f.makeModel();
    AlertRule cpu{"cpu-hot", AlertMetric::cpu, AlertComparison::above, 0.9, 10, true};
    AlertRule battery{"battery-low", AlertMetric::battery, AlertComparison::below, 0.2, 0, true};
    AlertRule gpu{"gpu-busy", AlertMetric::gpu, AlertComparison::above, 0.0, 0, true};
    AlertRule off{"mem-off", AlertMetric::memory, AlertComparison::above, 0.0, 0, false};
    model->setAlertRules({cpu, battery, gpu, off});

    f.machine->next.cpuUsage = 0.95; // no battery, no GPU reading
    for (int i = 0; i < 5; ++i) {    // 0, 4, 8 s: still short of 10 s
        model->refreshMetrics();
        if (i < 3) {
            EXPECT_TRUE(f.machine->alerts.empty()) << i;
        }
        f.now += 4s;
    }
    ASSERT_EQ(f.machine->alerts.size(), 1u); // fired once at 12 s, then the cool-down holds
    EXPECT_EQ(f.machine->alerts.front(), "ovra.alert.cpu-hot");
}

TEST(MonitorTick, TicksWhileASampleIsOnItsWayAreSkippedNotQueued) {
    AppModelFixture f;
    std::deque<std::function<void()>> held;
    f.runSample = [&held](LiveMonitor::Step step) { held.push_back([step] { step()(); }); };
    f.machine->next.cpuUsage = 0.4;
    auto model = f.makeModel(); // the first tick: handed to the sampler, nothing published yet
    ASSERT_EQ(held.size(), 1u);
    EXPECT_TRUE(model->isSampling());
    EXPECT_FALSE(model->liveSnapshot());
    EXPECT_TRUE(f.detailJobs.empty());

    for (int i = 0; i < 3; ++i) model->refreshMetrics();
    EXPECT_EQ(held.size(), 1u); // skipped, not queued
    EXPECT_EQ(f.machine->samples, 0);

    held.front()();
    held.pop_front();
    EXPECT_FALSE(model->isSampling());
    EXPECT_EQ(f.machine->samples, 1);
    EXPECT_EQ(model->cpuHistory(), std::vector<double>{0.4});
    EXPECT_EQ(model->detailTick(), 1); // a skipped tick counts for nothing
    EXPECT_EQ(f.detailJobs.size(), 1u);
    EXPECT_EQ(model->machineInfo()->model, "Fixture");

    model->refreshMetrics();
    ASSERT_EQ(held.size(), 1u);
    held.front()();
    EXPECT_EQ(model->cpuHistory().size(), 2u);
    EXPECT_EQ(f.machine->macInfoCalls, 1); // machine facts only until known
}

TEST(MonitorTick, TheMachineIsReadOffTheGuiThreadAndPublishedOnIt) {
    AppModelFixture f;
    f.runSample = nullptr; // the model's own sampling lane
    std::mutex gate;
    std::unique_lock hold(gate);
    f.machine->onSample = [&gate] { std::lock_guard wait(gate); }; // a slow read
    f.machine->next.cpuUsage = 0.25;
    auto model = f.makeModel();
    int published = 0;
    std::thread::id publishedOn;
    QObject::connect(model.get(), &AppModel::metricsChanged, model.get(), [&] {
        ++published;
        publishedOn = std::this_thread::get_id();
    });
    EXPECT_TRUE(model->isSampling());
    for (int i = 0; i < 5; ++i) model->refreshMetrics(); // the first read still blocks
    hold.unlock();
    ASSERT_TRUE(waitUntil([&] { return published == 1; }, 5000));
    EXPECT_NE(f.machine->sampledOn, std::this_thread::get_id());
    EXPECT_EQ(publishedOn, std::this_thread::get_id());
    EXPECT_EQ(model->cpuHistory(), std::vector<double>{0.25});

    model->refreshMetrics();
    ASSERT_TRUE(waitUntil([&] { return published == 2; }, 5000));
    // The lane runs in order: had the skipped ticks been queued, they would have sampled first.
    EXPECT_EQ(f.machine->samples, 2);
    EXPECT_EQ(model->cpuHistory().size(), 2u);
}
