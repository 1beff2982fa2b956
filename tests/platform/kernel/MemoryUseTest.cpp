/*
 * Feeds meminfo texts through the parser and the memory calculation and compares each resulting
 * figure with a table. The table covers plain sums, parts that exceed used memory, a missing
 * MemAvailable and inconsistent or absent lines.
 */
#include "platform/kernel/MemoryUse.h"
#include "platform/kernel/ProcFs.h"

#include <cstdint>
#include <gtest/gtest.h>

using namespace ovra;

// Used memory is total minus MemAvailable, as free counts it, and its four parts (app, wired,
// compressed, other) add up to it.
TEST(MemoryUse, UsedIsTotalLessAvailableAndItsPartsAddUpToIt) {
    // Kept in the unit of the meminfo lines; the calculation answers in bytes, hence the factor
    // 1024 in the checks.
    struct KiB {
        std::int64_t used, available, app, wired, compressed, other;
    };
    // In the first row used is 24000000 - 13680000 = 10320000, wired is 40000 + 300000 + 30000 +
    // 60000 = 430000, and other is the rest, 6890000. In the cut row used is 100: app takes 80,
    // wired gets 20 of its 50, and nothing is left for compressed. Without MemAvailable, 200 + 50
    // + 300 - 100 + 50 = 500 is available, shared memory being taken off the cache.
    const struct Case {
        const char* what;
        const char* meminfo;
        KiB expected;
    } cases[] = {
        {"a desktop with a large page cache",
         "MemTotal: 24000000 kB\nMemFree: 2000000 kB\nMemAvailable: 13680000 kB\nBuffers: 200000 kB\n"
         "Cached: 9000000 kB\nAnonPages: 3000000 kB\nShmem: 400000 kB\nUnevictable: 40000 kB\n"
         "SReclaimable: 600000 kB\nSUnreclaim: 300000 kB\nKernelStack: 30000 kB\nPageTables: 60000 kB\n",
         {10'320'000, 13'680'000, 3'000'000, 430'000, 0, 6'890'000}},
        {"zswap holding pages",
         "MemTotal: 8000000 kB\nMemAvailable: 2000000 kB\nAnonPages: 4000000 kB\nSUnreclaim: 100000 kB\n"
         "SecPageTables: 10000 kB\nZswap: 500000 kB\n",
         {6'000'000, 2'000'000, 4'000'000, 110'000, 500'000, 1'390'000}},
        {"parts beyond used are cut at used, in order",
         "MemTotal: 1000 kB\nMemAvailable: 900 kB\nAnonPages: 80 kB\nSUnreclaim: 50 kB\nZswap: 30 kB\n",
         {100, 900, 80, 20, 0, 0}},
        {"a kernel without MemAvailable: free and droppable cache are available",
         "MemTotal: 1000 kB\nMemFree: 200 kB\nBuffers: 50 kB\nCached: 300 kB\nShmem: 100 kB\nSReclaimable: 50 kB\n"
         "AnonPages: 150 kB\n",
         {500, 500, 150, 0, 0, 350}},
        {"more available than total", "MemTotal: 1000 kB\nMemAvailable: 1200 kB\nAnonPages: 10 kB\n", {0, 1000, 0, 0, 0, 0}},
        {"none of the lines it reads", "Hugepagesize: 2048 kB\n", {0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        const auto meminfo = ProcFs::parseMemInfo(c.meminfo);
        // Text with none of the wanted lines still parses and gives zeros.
        ASSERT_TRUE(meminfo) << c.what;
        const MemoryUse u = memoryUse(*meminfo);
        const KiB& e = c.expected;
        EXPECT_EQ(u.used(), e.used * 1024) << c.what;
        // Holds for 1200 available of 1000 too, since available is cut to the total and used stays
        // at 0 instead of going negative.
        EXPECT_EQ(u.total - u.available, u.used()) << c.what;
        EXPECT_EQ(u.available, e.available * 1024) << c.what;
        EXPECT_EQ(u.app, e.app * 1024) << c.what;
        EXPECT_EQ(u.wired, e.wired * 1024) << c.what;
        EXPECT_EQ(u.compressed, e.compressed * 1024) << c.what;
        EXPECT_EQ(u.other, e.other * 1024) << c.what;
    }
}
