#include "infrastructure/monitoring/ProcessSampler.h"
#include "testkit/TempDir.h"

#include <cmath>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

using namespace ovra;
using ovra::test::TempDir;
using namespace std::chrono_literals;

namespace {
const long kTicks = ::sysconf(_SC_CLK_TCK);
const long kPage = ::sysconf(_SC_PAGESIZE);

void writeProcess(const TempDir& d, int pid, const char* name, long ticks, long pages) {
    const std::string dir = "proc/" + std::to_string(pid) + "/";
    d.write(dir + "stat", std::to_string(pid) + " (" + name + ") S 1 1 1 0 -1 0 0 0 0 0 " + std::to_string(ticks) +
                              " 0 0 0 20 0 1 0 0 4096 " + std::to_string(pages) + " 0 0");
}

struct Clock {
    ProcessSampler::Clock::time_point now{std::chrono::seconds(50)};
};
} // namespace

TEST(ProcessSampler, SharesComeFromTheSecondCall) {
    TempDir d;
    const long big = 3'000'000 / kPage + 1;
    writeProcess(d, 10, "idle-big", 0, big);
    writeProcess(d, 20, "busy", 100, 1);
    writeProcess(d, 30, "many", 100, big * 2);
    writeProcess(d, 4242, "", 0, big); // its name cannot be read
    writeProcess(d, 50, "tiny", 0, 1); // idle and small: left out
    Clock clock;
    ProcessSampler sampler(d.path(), [&] { return clock.now; });
    auto first = sampler.sample(10);
    ASSERT_EQ(first.byCPU.size(), 3u); // listing order, all at 0: 10, 30, 4242
    EXPECT_EQ(first.byCPU[0].id, 10);
    EXPECT_EQ(first.byCPU[2].name, "PID 4242");
    for (const auto& p : first.byCPU) EXPECT_EQ(p.cpuPercent, 0);
    EXPECT_EQ(first.byMemory[0].id, 30);

    clock.now += 1s;
    writeProcess(d, 20, "busy", 100 + kTicks / 2, 1);       // 0.5 s of CPU in 1 s
    writeProcess(d, 30, "many", 100 + 3 * kTicks, big * 2); // 3 s on several cores
    writeProcess(d, 60, "new", 500, 1);                     // met for the first time
    auto second = sampler.sample(2);
    ASSERT_EQ(second.byCPU.size(), 2u);
    EXPECT_EQ(second.byCPU[0].id, 30);
    EXPECT_DOUBLE_EQ(second.byCPU[0].cpuPercent, 300);
    EXPECT_EQ(second.byCPU[1].id, 20);
    EXPECT_DOUBLE_EQ(second.byCPU[1].cpuPercent, 50);
    // Equal memory keeps listing order.
    EXPECT_EQ(second.byMemory[0].id, 30);
    EXPECT_EQ(second.byMemory[1].id, 10);

    // CPU time that went down (a reused identifier) is 0; the new process now has a share.
    clock.now += 1s;
    writeProcess(d, 30, "many", 5, big * 2);
    writeProcess(d, 60, "new", 500 + kTicks, 1);
    auto third = sampler.sample(10);
    for (const auto& p : third.byCPU) {
        if (p.id == 30) {
            EXPECT_EQ(p.cpuPercent, 0);
        }
        if (p.id == 60) {
            EXPECT_DOUBLE_EQ(p.cpuPercent, 100);
        }
    }
}

TEST(ProcessSampler, ThresholdsTopZeroAndEmptyListing) {
    TempDir d;
    writeProcess(d, 1, "a", 0, 1);
    writeProcess(d, 2, "b", 0, 1);
    writeProcess(d, 3, "c", 0, 1999999 / kPage);
    writeProcess(d, 4, "d", 0, 2000000 / kPage + 1);
    Clock clock;
    ProcessSampler sampler(d.path(), [&] { return clock.now; });
    EXPECT_TRUE(sampler.sample(0).byCPU.empty()); // history still recorded
    // One tick over 20 s is 0.05 % of a core (listed); over 25 s 0.04 % (left out), when tick = 10 ms.
    const double tickSeconds = 1.0 / static_cast<double>(kTicks);
    clock.now += std::chrono::duration_cast<ProcessSampler::Clock::duration>(std::chrono::duration<double>(tickSeconds / 0.0005));
    writeProcess(d, 1, "a", 1, 1);
    auto r = sampler.sample(10);
    std::vector<int> ids;
    for (const auto& p : r.byMemory) ids.push_back(p.id);
    EXPECT_EQ(ids, (std::vector<int>{4, 1}));

    clock.now += std::chrono::duration_cast<ProcessSampler::Clock::duration>(std::chrono::duration<double>(tickSeconds / 0.0004));
    writeProcess(d, 2, "b", 1, 1);
    r = sampler.sample(10);
    ids.clear();
    for (const auto& p : r.byMemory) ids.push_back(p.id);
    EXPECT_EQ(ids, (std::vector<int>{4}));

    EXPECT_EQ(sampler.memoryFootprint(4), (2000000 / kPage + 1) * kPage);
    EXPECT_FALSE(sampler.memoryFootprint(99));
    // Pss from smaps_rollup wins over the resident size; a rollup without a readable Pss line
    // falls back to it.
    d.write("proc/4/smaps_rollup",
            "55d0-7ffd ---p 00000000 00:00 0  [rollup]\nRss:  9000 kB\nPss:  1234 kB\nPss_Anon: 1000 kB\n");
    EXPECT_EQ(sampler.memoryFootprint(4), 1234 * 1024);
    d.write("proc/4/smaps_rollup", "Rss: 9000 kB\nPss: lots\n");
    EXPECT_EQ(sampler.memoryFootprint(4), (2000000 / kPage + 1) * kPage);

    // An empty listing leaves the history, so the next call measures over the whole gap.
    ProcessSampler empty(d / "nothing", [&] { return clock.now; });
    EXPECT_TRUE(empty.sample(5).byCPU.empty());
}

// Two consumers on 2 s ticks, 0.5 s and then 1.6 s apart, share one sampler: a call within
// 1.5 s of the last reading answers from it (with its own count), a later one reads again and
// measures over the time since that reading, whoever took it.
TEST(ProcessSampler, ConsumersShareAReadingWithinTheWindow) {
    TempDir d;
    writeProcess(d, 20, "busy", 100, 1);
    writeProcess(d, 30, "calm", 100, 1);
    writeProcess(d, 40, "idle", 0, 1);
    Clock clock;
    ProcessSampler sampler(
        d.path(), [&] { return clock.now; }, ProcessSampler::sharedReuseWindow);
    const auto cpuOf = [](const TopProcesses& t) {
        std::vector<std::pair<int, double>> out;
        for (const auto& p : t.byCPU) out.emplace_back(p.id, std::round(p.cpuPercent * 1000) / 1000);
        return out;
    };
    using Shares = std::vector<std::pair<int, double>>;

    EXPECT_TRUE(sampler.sample(6).byCPU.empty()); // engine: the first reading, every share 0
    clock.now += 500ms;
    writeProcess(d, 20, "busy", 100 + kTicks, 1);
    EXPECT_TRUE(sampler.sample(4).byCPU.empty()); // tray: the same reading, not the change

    clock.now += 1500ms; // 2 s after the first reading
    writeProcess(d, 30, "calm", 100 + kTicks / 2, 1);
    const auto engine = sampler.sample(6);
    EXPECT_EQ(cpuOf(engine), (Shares{{20, 50}, {30, 25}}));
    clock.now += 1499ms;
    writeProcess(d, 40, "idle", kTicks, 1);
    const auto tray = sampler.sample(1);
    EXPECT_EQ(cpuOf(tray), (Shares{{20, 50}})); // its own count of the same reading
    ASSERT_EQ(tray.byMemory.size(), 1u);
    EXPECT_EQ(tray.byMemory[0].id, engine.byMemory[0].id);

    // The tray's next tick comes 1.6 s after a reading: it reads, over those 1.6 s; the engine,
    // 0.4 s later, takes that reading.
    clock.now += 101ms;
    writeProcess(d, 20, "busy", 100 + kTicks + 2 * kTicks, 1);
    const auto later = sampler.sample(4);
    EXPECT_EQ(cpuOf(later), (Shares{{20, 125}, {40, 62.5}}));
    clock.now += 400ms;
    EXPECT_EQ(cpuOf(sampler.sample(6)), cpuOf(later));

    // Without a window every call reads.
    ProcessSampler own(d.path(), [&] { return clock.now; });
    own.sample(4);
    writeProcess(d, 30, "calm", 100 + kTicks / 2 + kTicks, 1);
    clock.now += 500ms;
    EXPECT_EQ(cpuOf(own.sample(4)), (Shares{{30, 200}}));
}

// The consumers' timers fire together: a call that comes while another reads answers at once
// from the last reading instead of waiting for the new one.
TEST(ProcessSampler, ACallDuringAReadingTakesTheLastOne) {
    TempDir d;
    writeProcess(d, 20, "busy", 100, 1);
    Clock clock;
    int clockCalls = 0;
    std::function<void()> duringReading; // run at the clock reading that ends a reading
    ProcessSampler sampler(
        d.path(),
        [&] {
            if (duringReading && ++clockCalls == 2) std::exchange(duringReading, nullptr)();
            return clock.now;
        },
        ProcessSampler::sharedReuseWindow);
    sampler.sample(6);
    clock.now += 2s;
    writeProcess(d, 20, "busy", 100 + kTicks, 1);
    sampler.sample(6); // 20 at 50 %
    clock.now += 2s;
    writeProcess(d, 20, "busy", 100 + 3 * kTicks, 1);

    TopProcesses meanwhile;
    clockCalls = 0;
    duringReading = [&] { std::thread([&] { meanwhile = sampler.sample(4); }).join(); };
    const auto taken = sampler.sample(6);
    ASSERT_EQ(taken.byCPU.size(), 1u);
    EXPECT_DOUBLE_EQ(taken.byCPU[0].cpuPercent, 100);
    ASSERT_EQ(meanwhile.byCPU.size(), 1u);
    EXPECT_DOUBLE_EQ(meanwhile.byCPU[0].cpuPercent, 50); // the reading before, not a wait
    // Right after, the new reading answers.
    clock.now += 100ms;
    EXPECT_DOUBLE_EQ(sampler.sample(4).byCPU[0].cpuPercent, 100);
}

// An identifier taken by a new process between two readings (another start time) is a new
// process: its CPU time is not measured against the old one's, even when it is larger.
TEST(ProcessSampler, ReusedIdentifierWithAnotherStartTimeIsANewProcess) {
    TempDir d;
    const auto write = [&](int pid, const char* name, long ticks, long start) {
        d.write("proc/" + std::to_string(pid) + "/stat", std::to_string(pid) + " (" + name + ") S 1 1 1 0 -1 0 0 0 0 0 " +
                                                             std::to_string(ticks) + " 0 0 0 20 0 1 0 " + std::to_string(start) +
                                                             " 4096 1 0 0");
    };
    write(70, "old", 100, 1000);
    write(71, "same", 100, 1000);
    Clock clock;
    ProcessSampler sampler(d.path(), [&] { return clock.now; });
    (void)sampler.sample(10);
    clock.now += 1s;
    write(70, "new", 100 + kTicks, 5000); // a new process that already ran 1 s more than the old one
    write(71, "same", 100 + kTicks, 1000);
    auto r = sampler.sample(10);
    ASSERT_EQ(r.byCPU.size(), 1u);
    EXPECT_EQ(r.byCPU[0].id, 71);
    EXPECT_DOUBLE_EQ(r.byCPU[0].cpuPercent, 100);
    clock.now += 1s;
    write(70, "new", 100 + 2 * kTicks, 5000); // from its second reading on it has a share
    r = sampler.sample(10);
    ASSERT_EQ(r.byCPU.size(), 1u);
    EXPECT_EQ(r.byCPU[0].id, 70);
    EXPECT_EQ(r.byCPU[0].name, "new");
    EXPECT_DOUBLE_EQ(r.byCPU[0].cpuPercent, 100);
}
