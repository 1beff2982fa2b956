#include "platform/kernel/MemoryUse.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <map>
#include <string>

using namespace ovra;

namespace {
// meminfo lines in KiB, as ProcFs::memInfo hands them on: in bytes.
std::map<std::string, std::int64_t> kib(std::map<std::string, std::int64_t> lines) {
    for (auto& [key, value] : lines) value *= 1024;
    return lines;
}
} // namespace

// Used memory is total minus MemAvailable, as free counts it, and its four parts (app, wired,
// compressed, other) add up to it.
TEST(MemoryUse, UsedIsTotalLessAvailableAndItsPartsAddUpToIt) {
    const struct Case {
        const char* what;
        std::map<std::string, std::int64_t> meminfo;                 // KiB
        std::int64_t used, available, app, wired, compressed, other; // KiB
    } cases[] = {
        {"a desktop with a large page cache",
         {{"MemTotal", 24'000'000},
          {"MemFree", 2'000'000},
          {"MemAvailable", 13'680'000},
          {"Buffers", 200'000},
          {"Cached", 9'000'000},
          {"AnonPages", 3'000'000},
          {"Shmem", 400'000},
          {"Unevictable", 40'000},
          {"SReclaimable", 600'000},
          {"SUnreclaim", 300'000},
          {"KernelStack", 30'000},
          {"PageTables", 60'000}},
         10'320'000,
         13'680'000,
         3'000'000,
         430'000,
         0,
         6'890'000},
        {"zswap holding pages",
         {{"MemTotal", 8'000'000},
          {"MemAvailable", 2'000'000},
          {"AnonPages", 4'000'000},
          {"SUnreclaim", 100'000},
          {"SecPageTables", 10'000},
          {"Zswap", 500'000}},
         6'000'000,
         2'000'000,
         4'000'000,
         110'000,
         500'000,
         1'390'000},
        {"parts beyond used are cut at used, in order",
         {{"MemTotal", 1000}, {"MemAvailable", 900}, {"AnonPages", 80}, {"SUnreclaim", 50}, {"Zswap", 30}},
         100,
         900,
         80,
         20,
         0,
         0},
        {"a kernel without MemAvailable: free and droppable cache are available",
         {{"MemTotal", 1000},
          {"MemFree", 200},
          {"Buffers", 50},
          {"Cached", 300},
          {"Shmem", 100},
          {"SReclaimable", 50},
          {"AnonPages", 150}},
         500,
         500,
         150,
         0,
         0,
         350},
        {"more available than total", {{"MemTotal", 1000}, {"MemAvailable", 1200}, {"AnonPages", 10}}, 0, 1000, 0, 0, 0, 0},
        {"nothing read", {}, 0, 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        const MemoryUse u = memoryUse(kib(c.meminfo));
        EXPECT_EQ(u.used(), c.used * 1024) << c.what;
        EXPECT_EQ(u.total - u.available, u.used()) << c.what;
        EXPECT_EQ(u.available, c.available * 1024) << c.what;
        EXPECT_EQ(u.app, c.app * 1024) << c.what;
        EXPECT_EQ(u.wired, c.wired * 1024) << c.what;
        EXPECT_EQ(u.compressed, c.compressed * 1024) << c.what;
        EXPECT_EQ(u.other, c.other * 1024) << c.what;
    }
}
