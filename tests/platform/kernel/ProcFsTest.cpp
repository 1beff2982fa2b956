/*
 * Feeds kernel-formatted text to the ProcFs readers and checks the figures they take from it. Some
 * tests pass string literals straight to the static parse functions; the others write a small proc
 * and sys tree into a TempDir and build a ProcFs with that directory as its root. Input that
 * cannot be parsed gives an empty optional, so the tests assert that a result is there before they
 * look inside it. The last test covers the sysfiles helpers for CPU lists and for the order of
 * directory names.
 */
#include "platform/kernel/ProcFs.h"
#include "platform/kernel/SysFiles.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

using namespace ovra;
using ovra::test::TempDir;

// The intr line and the malformed cpu2 line are passed over without spoiling the rest, so two
// cores remain. Text with no usable cpu line gives no result.
TEST(ProcFs, CpuStatSplitsTotalAndCoresAndFoldsStates) {
    auto stat = ProcFs::parseCpuStat("cpu  100 5 30 800 20 3 2 7 0 0\n"
                                     "cpu0 50 5 15 400 10 1 1 3 0 0\n"
                                     "cpu1 50 0 15 400 10 2 1 4 0 0\n"
                                     "intr 12345 0 0\n"
                                     "cpu2 garbage here\n");
    ASSERT_TRUE(stat);
    EXPECT_EQ(stat->total.user, 100u);
    EXPECT_EQ(stat->total.nice, 5u);
    EXPECT_EQ(stat->total.system, 35u); // system + irq + softirq
    EXPECT_EQ(stat->total.idle, 820u);  // idle + iowait; steal left out
    ASSERT_EQ(stat->perCore.size(), 2u);
    // Core lines are folded like the total: 15 system + 2 irq + 1 softirq = 18.
    EXPECT_EQ(stat->perCore[1].system, 18u);
    EXPECT_FALSE(ProcFs::parseCpuStat("nothing useful\n"));
    EXPECT_FALSE(ProcFs::parseCpuStat(""));
}

TEST(ProcFs, PressureLevels) {
    struct Case {
        const char* text;
        std::optional<int> level;
    };
    // All averages at zero give level 1, not 0; some 12.50 with full 3.00 gives 2, and 60.00 with
    // 25.00 gives 4. Text without a readable average gives no level, so unknown stays distinct
    // from calm.
    const Case cases[] = {
        {"some avg10=0.00 avg60=0.00 avg300=0.00 total=0\nfull avg10=0.00 avg60=0.00 avg300=0.00 total=0\n", 1},
        {"some avg10=12.50 avg60=1.00 avg300=0.00 total=9\nfull avg10=3.00 avg60=0 avg300=0 total=1\n", 2},
        {"some avg10=60.00 avg60=1.00 avg300=0.00 total=9\nfull avg10=25.00 avg60=0 avg300=0 total=1\n", 4},
        {"some avg10=oops\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ProcFs::parsePressure(c.text), c.level) << c.text;
}

TEST(ProcFs, ProcessTimes) {
    // A name with spaces and parentheses must not shift the fields.
    auto t = ProcFs::parseProcessStat("42 (my (odd) name) S 1 42 42 0 -1 4194560 100 0 0 0 250 75 0 0 20 0 1 0 100 8192 33 999");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->name, "my (odd) name");
    // With the state after the last closing parenthesis as field 3, the session is field 6, the
    // ticks are fields 14 and 15 and the resident pages field 24.
    EXPECT_EQ(t->userTicks, 250u);
    EXPECT_EQ(t->systemTicks, 75u);
    EXPECT_EQ(t->residentPages, 33);
    EXPECT_EQ(t->sessionId, 42);
    // Refused: a line that ends before the needed fields, and one whose name has no opening
    // parenthesis.
    EXPECT_FALSE(ProcFs::parseProcessStat("42 (x) S 1"));
    EXPECT_FALSE(ProcFs::parseProcessStat("42 x) S 1 42 42 0 -1 4194560 100 0 0 0 250 75 0 0 20 0 1 0 100 8192 33 999"));
}

TEST(ProcFs, DiskTotalsCountWholeDisksOnly) {
    TempDir d;
    d.write("proc/diskstats", "   8       0 sda 100 0 2000 0 50 0 4000 0 0 0 0\n"
                              "   8       1 sda1 90 0 1800 0 40 0 3000 0 0 0 0\n"
                              " 259       0 nvme0n1 10 0 100 0 5 0 300 0 0 0 0\n"
                              "   7       0 loop0 10 0 9999 0 0 0 0 0 0 0 0\n"
                              " 253       0 dm-0 10 0 9999 0 0 0 9999 0 0 0 0\n");
    // A whole disk is one with a device entry under sys/block. The partition sda1 has no directory
    // there, and loop0 and dm-0 have one without device, so their 9999 sectors must not be
    // counted.
    d.mkdir("sys/block/sda/device");
    d.mkdir("sys/block/nvme0n1/device");
    d.mkdir("sys/block/loop0");
    d.mkdir("sys/block/dm-0");
    auto disks = ProcFs(d.path()).diskTotals();
    ASSERT_TRUE(disks);
    ASSERT_EQ(disks->size(), 2u);
    // The order is that of diskstats, not alphabetical.
    EXPECT_EQ((*disks)[0].name, "sda");
    // The kernel counts sectors of 512 bytes here whatever the disk's own sector size: 2000
    // sectors are 1024000 bytes.
    EXPECT_EQ((*disks)[0].read, 2000u * 512);
    EXPECT_EQ((*disks)[0].written, 4000u * 512);
    EXPECT_EQ((*disks)[1].name, "nvme0n1");
    // Without a diskstats file there is no result at all, as opposed to an empty list.
    EXPECT_FALSE(ProcFs(d / "missing").diskTotals());
}

TEST(ProcFs, MemoryPagingLoadUptimeAndThermal) {
    TempDir d;
    d.writeTree({
        {"proc/meminfo", "MemTotal:       16000000 kB\nMemAvailable:    8000000 kB\nHugePages_Total:       0\n"},
        // Block I/O in KiB (pgpg*) sits beside the swap page counts (pswp*) and must not be taken for them.
        {"proc/vmstat", "nr_free_pages 1\npgpgin 100\npgpgout 200\npswpin 7\npswpout 9\n"},
        {"proc/loadavg", "0.50 1.25 2.00 1/200 12345\n"},
        {"proc/uptime", "3600.55 7000.00\n"},
        {"sys/class/thermal/thermal_zone0/temp", "96000\n"},
        {"sys/class/thermal/thermal_zone0/trip_point_0_type", "passive\n"},
        {"sys/class/thermal/thermal_zone0/trip_point_0_temp", "90000\n"},
        {"sys/class/thermal/thermal_zone0/trip_point_1_type", "critical\n"},
        {"sys/class/thermal/thermal_zone0/trip_point_1_temp", "105000\n"},
    });
    ProcFs p(d.path());
    auto mem = p.memInfo();
    ASSERT_TRUE(mem);
    // The kB of meminfo is 1024 bytes, so the map holds 16384000000.
    EXPECT_EQ(mem->at("MemTotal"), 16000000LL * 1024);
    EXPECT_EQ(mem->at("HugePages_Total"), 0);
    ASSERT_TRUE(p.swapPaging());
    // Pages swapped in come first, pages swapped out second.
    EXPECT_EQ(p.swapPaging()->first, 7);
    EXPECT_EQ(p.swapPaging()->second, 9);
    ASSERT_TRUE(p.loadAverage());
    EXPECT_DOUBLE_EQ(p.loadAverage()->five, 1.25);
    EXPECT_DOUBLE_EQ(*p.uptimeSeconds(), 3600.55);
    // 96000 is past the passive trip point at 90000 but short of the critical one at 105000, hence
    // 1.
    EXPECT_EQ(p.thermalState(), 1);
    EXPECT_FALSE(ProcFs(d / "none").thermalState());
}

// A kB figure whose bytes do not fit in 64 bits stays at the largest value instead of
// wrapping (or, signed, being undefined).
TEST(ProcFs, MemInfoBytesSaturateAtTheLargestValue) {
    // The scaling by 1024 sets the limit: (2^53 - 1) * 1024 = 2^63 - 1024 still fits, while 2^53 *
    // 1024 = 2^63 is one more than this maximum.
    constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
    struct Case {
        const char* line;
        std::int64_t bytes;
    } cases[] = {
        {"A: 9007199254740991 kB", 9007199254740991LL * 1024}, // 2^53 - 1 kB: the largest that fits
        {"A: 9007199254740992 kB", max},                       // 2^53 kB
        {"A: 9223372036854775807 kB", max},
        {"A: 9223372036854775807", max}, // no unit: taken as it stands
    };
    for (const auto& c : cases) {
        const auto mem = ProcFs::parseMemInfo(c.line);
        ASSERT_TRUE(mem) << c.line;
        EXPECT_EQ(mem->at("A"), c.bytes) << c.line;
    }
}

// Unknown and cool are different answers: 99000 with no trip point, or with an active one only,
// gives nothing, while 40000 below a passive 90000 gives 0. One zone that can be judged is enough
// for an answer, as the last case shows.
TEST(ProcFs, ThermalStateIsUnknownWithoutATripPointToJudgeBy) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files; // below sys/class/thermal/
        std::optional<int> state;
    };
    const std::vector<Case> cases{
        {"no zones", {}, std::nullopt},
        {"a zone without trips", {{"thermal_zone0/temp", "99000\n"}}, std::nullopt},
        {"only an active (fan) trip",
         {{"thermal_zone0/temp", "99000\n"},
          {"thermal_zone0/trip_point_0_type", "active\n"},
          {"thermal_zone0/trip_point_0_temp", "50000\n"}},
         std::nullopt},
        {"below a passive trip",
         {{"thermal_zone0/temp", "40000\n"},
          {"thermal_zone0/trip_point_0_type", "passive\n"},
          {"thermal_zone0/trip_point_0_temp", "90000\n"}},
         0},
        {"at a hot trip",
         {{"thermal_zone0/temp", "95000\n"},
          {"thermal_zone0/trip_point_0_type", "hot\n"},
          {"thermal_zone0/trip_point_0_temp", "95000\n"}},
         2},
        {"a judged zone beside one without trips",
         {{"thermal_zone0/temp", "99000\n"},
          {"thermal_zone1/temp", "40000\n"},
          {"thermal_zone1/trip_point_0_type", "critical\n"},
          {"thermal_zone1/trip_point_0_temp", "105000\n"}},
         0},
    };
    for (const auto& c : cases) {
        TempDir d;
        // Made up front so that the case without files has an empty thermal directory, not a
        // missing one.
        d.mkdir("sys/class/thermal");
        for (const auto& [rel, text] : c.files) d.write("sys/class/thermal/" + rel, text);
        EXPECT_EQ(ProcFs(d.path()).thermalState(), c.state) << c.name;
    }
}

TEST(ProcFs, ProcessesFromFixtureTree) {
    TempDir d;
    d.writeTree({
        {"proc/42/stat", "42 (a b) S 1 1 1 0 -1 0 0 0 0 0 300 100 0 0 20 0 1 0 0 0 500 0"},
        {"proc/42/comm", "a b\n"},
        {"proc/7/stat", "7 (x) S 1 1 1 0 -1 0 0 0 0 0 1 1 0 0 20 0 1 0 0 0 0 0"},
        {"proc/8/stat", "8 (cut short"},
    });
    // Entries of proc whose names are not numbers must not turn up among the process identifiers.
    d.mkdir("proc/self");
    d.mkdir("proc/sys");
    ProcFs p(d.path());
    // Sorted as numbers, and 8 is listed although its stat file is cut short: listing does not
    // depend on the contents.
    EXPECT_EQ(p.processIds(), (std::vector<int>{7, 8, 42}));
    auto c = p.processCounters(42);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->residentBytes, 500 * ::sysconf(_SC_PAGESIZE));
    // 300 user + 100 system ticks. At 100 ticks a second one tick is 10000000 ns, which makes
    // 4000000000 ns.
    EXPECT_EQ(c->cpuNanoseconds, 400ull * (1'000'000'000ull / static_cast<unsigned long long>(::sysconf(_SC_CLK_TCK))));
    EXPECT_EQ(c->name, "a b");
    EXPECT_EQ(p.processName(42), "a b");
    // Process 7 has a stat file but no comm, and the name in stat is not used in its place.
    EXPECT_FALSE(p.processName(7));
    EXPECT_FALSE(p.processCounters(99));
    EXPECT_FALSE(p.processCounters(8));
    auto all = p.allProcessCounters();
    // Process 8 drops out because its stat cannot be parsed, so index 1 is process 42.
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].first, 7);
    EXPECT_EQ(all[1].second.residentBytes, c->residentBytes);
    EXPECT_EQ(all[1].second.cpuNanoseconds, c->cpuNanoseconds);
}

// Hostile values that parse but do not fit once scaled to bytes and nanoseconds.
TEST(ProcFs, ProcessCountersSaturateInsteadOfOverflowing) {
    TempDir d;
    // The user ticks are 2^64 - 1, so adding the single system tick would wrap to 0 even before
    // the scaling to nanoseconds.
    d.write("proc/5/stat", "5 (big) S 1 1 1 0 -1 0 0 0 0 0 18446744073709551615 1 0 0 20 0 1 0 0 0 "
                           "9223372036854775807 0");
    // 2^51 pages: with pages of 4096 bytes that is 2^63 bytes, just one too many for the signed
    // result.
    d.write("proc/6/stat", "6 (big) S 1 1 1 0 -1 0 0 0 0 0 1 1 0 0 20 0 1 0 0 0 2251799813685248 0");
    ProcFs p(d.path());
    for (int pid : {5, 6}) {
        const auto c = p.processCounters(pid);
        ASSERT_TRUE(c) << pid;
        EXPECT_EQ(c->residentBytes, std::numeric_limits<std::int64_t>::max()) << pid;
    }
    EXPECT_EQ(p.processCounters(5)->cpuNanoseconds, std::numeric_limits<std::uint64_t>::max());
}

TEST(SysFiles, CpuListsAndNaturalOrder) {
    EXPECT_EQ(sysfiles::parseCpuList("0-3,8,10-11\n"), (std::vector<int>{0, 1, 2, 3, 8, 10, 11}));
    EXPECT_EQ(sysfiles::parseCpuList(""), std::vector<int>{});
    // A reversed range and a word that is not a number add nothing, and neither makes the call
    // fail.
    EXPECT_EQ(sysfiles::parseCpuList("5-2,x"), std::vector<int>{});
    TempDir d;
    for (auto n : {"hwmon10", "hwmon2", "hwmon1"}) d.mkdir(std::string("h/") + n);
    // Digits compare as numbers; plain string order would put hwmon10 before hwmon2.
    EXPECT_EQ(sysfiles::listNames(d / "h"), (std::vector<std::string>{"hwmon1", "hwmon2", "hwmon10"}));
}
