/*
 * Checks how a meter turns successive cumulative counter readings into per-second rates. A table
 * of cases feeds a fresh meter a series of timed readings and compares only the answer to the last
 * one, so the earlier takes just set up the baseline. A second test covers the summed form, which
 * gives a zero rate where the per-name form gives no value. Time is passed in with each reading,
 * so nothing here sleeps.
 */
#include "infrastructure/monitoring/RateMeter.h"

#include <gtest/gtest.h>
#include <vector>

using namespace ovra;
using namespace std::chrono_literals;

namespace {

using Reading = RateMeter::Reading;
using Rates = RateMeter::Rates;

struct Take {
    std::chrono::milliseconds at;
    Reading counters;
};

// An absent rates value and an empty one are different expectations: nullopt means the last take
// measured no interval, an empty map means it did but no name was in both readings.
struct Case {
    const char* name;
    std::vector<Take> takes;
    // What the last take gives.
    std::optional<Rates> rates;
};

// Offsets count from 1000 s after the clock's epoch; the expected rates depend only on the
// differences between moments.
RateMeter::Clock::time_point moment(std::chrono::milliseconds ms) { return RateMeter::Clock::time_point{1000s + ms}; }

} // namespace

TEST(RateMeter, OneRuleForEveryCounterAndInterval) {
    const std::vector<Case> cases = {
        {"the first reading has nothing to measure", {{0ms, {{"eth0", {1000, 500}}}}}, std::nullopt},
        {"a normal interval gives bytes per second",
         {{0ms, {{"eth0", {1000, 500}}}}, {2000ms, {{"eth0", {5000, 1500}}}}},
         Rates{{"eth0", {2000, 500}}}},
        {"half a second doubles the step", {{0ms, {{"sda", {0, 0}}}}, {500ms, {{"sda", {100, 50}}}}}, Rates{{"sda", {200, 100}}}},
        {"a counter that went back counts nothing, the other still counts",
         {{0ms, {{"eth0", {9000, 500}}}}, {1000ms, {{"eth0", {100, 900}}}}},
         Rates{{"eth0", {0, 400}}}},
        {"after a reset the new value is the baseline",
         {{0ms, {{"eth0", {9000, 500}}}}, {1000ms, {{"eth0", {100, 500}}}}, {2000ms, {{"eth0", {1100, 500}}}}},
         Rates{{"eth0", {1000, 0}}}},
        {"no interval at all gives no rates", {{0ms, {{"eth0", {0, 0}}}}, {0ms, {{"eth0", {800, 800}}}}}, std::nullopt},
        {"a tiny interval gives no rates", {{0ms, {{"eth0", {0, 0}}}}, {5ms, {{"eth0", {10, 10}}}}}, std::nullopt},
        {"after a tiny interval the next one measures from the earlier baseline",
         {{0ms, {{"eth0", {0, 0}}}}, {5ms, {{"eth0", {10, 10}}}}, {1000ms, {{"eth0", {3000, 1000}}}}},
         Rates{{"eth0", {3000, 1000}}}},
        {"a reading from before the previous one starts again",
         {{1000ms, {{"eth0", {0, 0}}}}, {0ms, {{"eth0", {500, 500}}}}},
         std::nullopt},
        {"an interface that appears has no rate until its second reading",
         {{0ms, {{"eth0", {0, 0}}}}, {1000ms, {{"eth0", {100, 0}}, {"wlan0", {1'000'000, 1'000'000}}}}},
         Rates{{"eth0", {100, 0}}}},
        {"an interface that appeared counts from its first reading",
         {{0ms, {{"eth0", {0, 0}}}},
          {1000ms, {{"eth0", {100, 0}}, {"wlan0", {1'000'000, 1'000'000}}}},
          {2000ms, {{"eth0", {100, 0}}, {"wlan0", {1'000'400, 1'000'000}}}}},
         Rates{{"eth0", {0, 0}}, {"wlan0", {400, 0}}}},
        {"an interface that disappears leaves the rates",
         {{0ms, {{"eth0", {0, 0}}, {"wlan0", {0, 0}}}}, {1000ms, {{"eth0", {300, 0}}}}},
         Rates{{"eth0", {300, 0}}}},
        {"one that comes back after a reading without it starts again",
         {{0ms, {{"wlan0", {5000, 0}}}}, {1000ms, {}}, {2000ms, {{"wlan0", {9000, 0}}}}},
         Rates{}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RateMeter meter;
        std::optional<Rates> last;
        for (const auto& t : c.takes) last = meter.take(t.counters, moment(t.at));
        ASSERT_EQ(last.has_value(), c.rates.has_value());
        // Both sides agree on absence by now, so a case without rates ends before anything is
        // dereferenced.
        if (!last) continue;
        // Equal sizes plus the lookup of each expected name rule out extra names, such as an
        // interface that should have no rate yet.
        ASSERT_EQ(last->size(), c.rates->size());
        for (const auto& [name, rate] : *c.rates) {
            ASSERT_TRUE(last->contains(name)) << name;
            EXPECT_DOUBLE_EQ(last->at(name).in, rate.in) << name;
            EXPECT_DOUBLE_EQ(last->at(name).out, rate.out) << name;
        }
    }
}

TEST(RateMeter, TheTotalSumsTheNamesAndIsZeroWithoutAnInterval) {
    RateMeter meter;
    EXPECT_EQ(meter.takeTotal({{"sda", {0, 0}}, {"nvme0n1", {0, 0}}}, moment(0ms)), RateMeter::Rate{});
    // Over 2 s the steps in are 1000 and 3000, so 500 + 1500 = 2000; the steps out are 0 and 4000,
    // so 0 + 2000 = 2000.
    EXPECT_EQ(meter.takeTotal({{"sda", {1000, 0}}, {"nvme0n1", {3000, 4000}}}, moment(2000ms)), (RateMeter::Rate{2000, 2000}));
    // Without the baseline, sda's rise from 1000 to 9000 counts as a first reading and gives zero
    // instead of 8000.
    meter.reset();
    EXPECT_EQ(meter.takeTotal({{"sda", {9000, 0}}}, moment(3000ms)), RateMeter::Rate{});
}
