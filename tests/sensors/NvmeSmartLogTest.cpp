/*
 * Builds a 512-byte health log by hand and checks the figures parsed from it, then the temperature
 * limits and a log that is too short. The tests change copies of one sample, so the offsets are
 * set in one place.
 */
#include "sensors/NvmeSmartLog.h"

#include <array>
#include <gtest/gtest.h>

using namespace ovra::sensors;

namespace {
std::array<std::uint8_t, 512> sampleLog() {
    std::array<std::uint8_t, 512> log{};
    log[0] = 0x04;       // reliability degraded
    // Numbers are stored low byte first: 300 is 0x012C, so 0x2C comes before 0x01. In Celsius that
    // is 300 - 273 = 27.
    log[1] = 300 & 0xFF; // 300 K
    log[2] = 300 >> 8;
    log[3] = 97;  // spare
    log[5] = 150; // used beyond rated life
    log[48] = 0x80;
    log[49] = 0x84;
    log[50] = 0x1E; // 2,000,000 units
    log[128] = 0x10;
    log[129] = 0x27; // 10,000 hours
    log[136] = 0xFF; // high half of the counter: ignored
    log[144] = 42;
    return log;
}
} // namespace

TEST(NvmeSmartLog, ParsesTheFiguresFromA512ByteLog) {
    OvraNVMeSmart r;
    auto log = sampleLog();
    ASSERT_TRUE(parseNvmeSmartLog(log, r));
    EXPECT_EQ(r.criticalWarning, 4u);
    EXPECT_EQ(r.temperature, 27);
    EXPECT_EQ(r.availableSpare, 97u);
    EXPECT_EQ(r.percentUsed, 150u);
    EXPECT_EQ(r.dataUnitsWritten, 2'000'000u);
    EXPECT_EQ(r.powerOnHours, 10'000u);
    EXPECT_EQ(r.unsafeShutdowns, 42u);
}

TEST(NvmeSmartLog, TemperatureEdgesAndShortLogs) {
    OvraNVMeSmart r;
    auto log = sampleLog();
    log[1] = log[2] = 0;
    ASSERT_TRUE(parseNvmeSmartLog(log, r));
    EXPECT_EQ(r.temperature, 0); // not -273
    // The high byte is still 0 from above, so this is 250 K.
    log[1] = 250;
    ASSERT_TRUE(parseNvmeSmartLog(log, r));
    EXPECT_EQ(r.temperature, -23);
    OvraNVMeSmart untouched;
    untouched.percentUsed = 7;
    // One byte short: parsing fails and leaves the result as it was.
    EXPECT_FALSE(parseNvmeSmartLog(std::span<const std::uint8_t>(log.data(), 511), untouched));
    EXPECT_EQ(untouched.percentUsed, 7u);
}
