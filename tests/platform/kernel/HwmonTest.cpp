/*
 * Runs the hwmon reader on a fixture tree with a clock the tests move by hand, so that discovery
 * of chips can be told apart from reading of values. Values are expected fresh at each reading,
 * while the list of chips changes only when the rediscovery period has run out. A second test lets
 * four threads share one reader while its clock moves on, and expects the same answers throughout.
 */
#include "platform/kernel/Hwmon.h"
#include "testkit/TempDir.h"

#include <atomic>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

using namespace ovra;
using ovra::test::TempDir;
using namespace std::chrono_literals;

namespace {
// The fraction is cut off, so 55000 in the file, read as 55 degrees, shows as "=55". The order of
// the readings is kept, so the comparisons check it too.
std::vector<std::string> ids(const std::vector<HwmonTemperature>& temps) {
    std::vector<std::string> out;
    for (const auto& t : temps) out.push_back(t.id + "=" + std::to_string(static_cast<int>(t.celsius)));
    return out;
}
} // namespace

TEST(Hwmon, ChipsAreDiscoveredAgainAfterThePeriod) {
    TempDir d;
    d.writeTree({
        {"sys/class/hwmon/hwmon0/name", "coretemp\n"},
        {"sys/class/hwmon/hwmon0/temp1_input", "55000\n"},
        {"sys/class/hwmon/hwmon1/name", "thinkpad\n"},
        {"sys/class/hwmon/hwmon1/fan1_input", "2400\n"},
        {"sys/class/hwmon/hwmon1/fan1_min", "1200\n"},
    });
    // The reader's clock captures this variable by reference: adding to it moves the reader's time
    // without any waiting.
    Hwmon::Clock::time_point now{std::chrono::seconds(1000)};
    Hwmon h(d.path(), [&now] { return now; });
    EXPECT_EQ(ids(h.temperatures()), (std::vector<std::string>{"coretemp/hwmon0/temp1=55"}));
    EXPECT_EQ(h.firstFanRPM(), 2400.0);

    // Values are read each time; a chip that appears waits for the period.
    d.writeTree({
        {"sys/class/hwmon/hwmon0/temp1_input", "61000\n"},
        {"sys/class/hwmon/hwmon1/fan1_input", "3100\n"},
        {"sys/class/hwmon/hwmon1/fan1_min", "1300\n"},
        {"sys/class/hwmon/hwmon2/name", "nvme\n"},
        {"sys/class/hwmon/hwmon2/temp1_input", "38000\n"},
        {"sys/class/hwmon/hwmon2/fan1_input", "900\n"},
    });
    // One second short of the period: coretemp already shows its new 61, but hwmon2 is still
    // unknown.
    now += Hwmon::rediscoverPeriod - 1s;
    EXPECT_EQ(ids(h.temperatures()), (std::vector<std::string>{"coretemp/hwmon0/temp1=61"}));
    auto fans = h.fans();
    ASSERT_EQ(fans.size(), 1u);
    EXPECT_EQ(fans[0].rpm, 3100.0);
    EXPECT_EQ(fans[0].minimum, 1300.0);
    // Exactly one period after the first reading the discovery is due, so the limit itself counts.
    now += 1s;
    EXPECT_EQ(ids(h.temperatures()), (std::vector<std::string>{"coretemp/hwmon0/temp1=61", "nvme/hwmon2/temp1=38"}));
    fans = h.fans();
    ASSERT_EQ(fans.size(), 2u);
    EXPECT_EQ(fans[1].chip, "nvme");
    EXPECT_EQ(fans[1].index, 1);

    // A removed chip reads nothing at once and is forgotten at the next discovery, which
    // makes the next fan the first.
    std::filesystem::remove_all(d / "sys/class/hwmon/hwmon1");
    // Between discoveries the lost fan keeps its place with no values. The first fan's speed is
    // therefore empty rather than the 900 of the next fan.
    now += 1s;
    EXPECT_FALSE(h.firstFanRPM());
    fans = h.fans();
    ASSERT_EQ(fans.size(), 2u);
    EXPECT_FALSE(fans[0].rpm);
    EXPECT_FALSE(fans[0].minimum);
    now += Hwmon::rediscoverPeriod;
    EXPECT_EQ(h.firstFanRPM(), 900.0);
    ASSERT_EQ(h.fans().size(), 1u);
}

// The kept files are read from several threads (the sampler's worker and the pages).
TEST(Hwmon, ReadingsFromSeveralThreadsAtOnce) {
    TempDir d;
    d.write("sys/class/hwmon/hwmon0/name", "coretemp\n");
    for (int i = 1; i <= 8; ++i) d.write("sys/class/hwmon/hwmon0/temp" + std::to_string(i) + "_input", "50000\n");
    d.write("sys/class/hwmon/hwmon0/fan1_input", "2000\n");
    Hwmon::Clock::time_point start{std::chrono::seconds(1000)};
    // Atomic because the clock is called from all the threads; each call gets its own second.
    std::atomic<int> ticks{0};
    // Each reading moves the clock on, so discoveries happen among the readings too.
    Hwmon h(d.path(), [&] { return start + std::chrono::seconds(ticks++); });
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    // Each thread makes 200 rounds over the one shared reader. Mismatches are only counted here
    // and checked after the join, which must also come before the reader and its tree go away.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                if (h.temperatures().size() != 8) ++wrong;
                if (h.fans().size() != 1 || h.firstFanRPM() != 2000.0) ++wrong;
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(wrong, 0);
}
