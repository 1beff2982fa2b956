#include "design/locale/Localization.h"
#include "domain/ByteCount.h"
#include "infrastructure/monitoring/SystemSnapshot.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

using namespace ovra;

TEST(SystemSnapshot, DerivedFractionsAndPressure) {
    SystemSnapshot s;
    EXPECT_EQ(s.memoryUsedFraction(), 0.0);
    EXPECT_EQ(s.disk.usedFraction(), 0.0);
    EXPECT_EQ(s.swapUsedFraction(), 0.0);
    s.memoryApp = 7;
    EXPECT_EQ(s.memoryActive(), 7);
    struct Case {
        int level;
        double fraction;
        const char* label;
    };
    // Without a pressure source the level is unknown, never "正常".
    EXPECT_EQ(s.memoryPressureFraction(), 0.0);
    EXPECT_EQ(s.memoryPressureLabel(), "未知");
    for (const auto& c : {Case{1, 0.25, "正常"}, Case{3, 0.25, "正常"}, Case{2, 0.6, "警告"}, Case{4, 0.9, "危险"}}) {
        s.memoryPressure = c.level;
        EXPECT_EQ(s.memoryPressureFraction(), c.fraction);
        EXPECT_EQ(s.memoryPressureLabel(), c.label);
    }
}

// The one rule of every usage percentage: the nearest whole percent of the decimal reading,
// halves away from zero, within 0...100.
TEST(SystemSnapshot, UsagePercentIsTheNearestWholePercent) {
    const std::pair<double, int> cases[] = {{0.084, 8},   {0.085, 9},  {0.0899, 9},     {0.002, 0},    {0.005, 1},
                                            {0.996, 100}, {0.994, 99}, {0.285, 29},     {0.29, 29},    {0.58, 58},
                                            {0.125, 13},  {0.0, 0},    {1.0, 100},      {-0.004, 0},   {-0.5, 0},
                                            {1.5, 100},   {NAN, 0},    {INFINITY, 100}, {-INFINITY, 0}};
    for (const auto& [share, percent] : cases) {
        EXPECT_EQ(usagePercent(share), percent) << share;
        EXPECT_EQ(usagePercentText(share), std::to_string(percent) + "%") << share;
    }
}

TEST(SystemSnapshot, RateTexts) {
    EXPECT_EQ(formattedRate(0.5), "0 KB/s");
    EXPECT_EQ(formattedRate(-3), "0 KB/s");
    EXPECT_EQ(formattedRate(NAN), "0 KB/s");
    EXPECT_EQ(formattedRate(1.9), formattedBytes(1) + "/s");
    EXPECT_EQ(formattedRate(1'500'000), "1.5 MB/s");
    struct Case {
        double v;
        const char* text;
    };
    for (const auto& c : {Case{286, "286B"}, Case{999.9, "999B"}, Case{0.4, "0B"}, Case{1000, "1K"}, Case{999'999, "1000K"},
                          Case{1'500'000, "1.5M"}, Case{0, "0B"}, Case{-5, "0B"}, Case{NAN, "0B"}})
        EXPECT_EQ(compactRate(c.v), c.text) << c.v;
}

TEST(SystemSnapshot, ThermalLevelsAndCStrings) {
    EXPECT_EQ(thermalLevelFromRaw("偏热"), ThermalLevel::serious);
    EXPECT_FALSE(thermalLevelFromRaw(""));
    EXPECT_FALSE(thermalLevelFromRaw("serious"));
    EXPECT_FALSE(thermalLevelFromRaw("偏"));
    const std::int8_t abc[] = {'a', 'b', 'c', 0, 'x', 'y', 'z'};
    EXPECT_EQ(ovraString(abc), "abc");
    EXPECT_EQ(ovraString(std::span<const std::int8_t>(abc, 3)), "abc");
    const std::int8_t bad[] = {'a', static_cast<std::int8_t>(0xFF), 0};
    EXPECT_EQ(ovraString(bad), "a\xEF\xBF\xBD");
    EXPECT_EQ(ovraString(std::span<const std::int8_t>(abc + 3, 1)), "");
}

TEST(RateScale, ScaledAgainstBothDirections) {
    EXPECT_EQ(scaledRates({0, 500, 2000}, {100, 4000}), (std::vector<double>{0, 0.125, 0.5}));
    EXPECT_EQ(scaledRates({100, 4000}, {0, 500, 2000}), (std::vector<double>{0.025, 1}));
    EXPECT_EQ(scaledRates({0, 0}, {}), (std::vector<double>{0, 0}));
    // The tray's charts take a floor of one byte a second; a reading that is not a number is none.
    EXPECT_EQ(scaledRates({0.5, 4}, {8}, 1), (std::vector<double>{0.0625, 0.5}));
    EXPECT_EQ(scaledRates({0.5}, {}, 1), (std::vector<double>{0.5}));
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(scaledRates({nan, 2000, inf}, {inf}), (std::vector<double>{0, 1, 0}));
    EXPECT_EQ(rateScale({nan, 2000}, {inf, 500}), 2000);
}

// The scale never falls below the kilobyte the rate texts count in: a trickle they read as
// "0 KB/s" draws a sliver, not a full-height spike.
TEST(RateScale, ScaledRatesKeepAKilobyteFloor) {
    struct Case {
        std::vector<double> values, peer, shown;
    };
    const Case cases[] = {
        {{0, 58, 0}, {}, {0, 0.058, 0}}, // 290 B in 5 s
        {{0.5}, {}, {0.0005}},
        {{290, 0}, {1000}, {0.29, 0}},
        {{999, 2000}, {}, {0.4995, 1}}, // above the floor the peak is the scale
    };
    for (const auto& c : cases) EXPECT_EQ(scaledRates(c.values, c.peer), c.shown);
    EXPECT_EQ(rateChartScaleFloor, 1000);
    EXPECT_EQ(formattedRate(0.9), "0 KB/s");
}
