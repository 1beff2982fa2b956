/*
 * Checks the packing of key names into 32-bit codes, the decoding of raw value bytes by type, and
 * the limits outside which a reading counts as missing.
 */
#include "sensors/SmcDecode.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

using namespace ovra::sensors;

TEST(SmcDecode, FourCharCodes) {
    // The first character lands in the highest byte: 'T' is 0x54.
    EXPECT_EQ(fourCharCode("TC0P"), 0x54433050u);
    EXPECT_EQ(fourCharCode(""), 0u);
    EXPECT_EQ(fourCharCode("F0"), 0x4630u); // a short key is packed from what it has
    EXPECT_EQ(fourCharCode("FNumX"), fourCharCode("FNum"));
    EXPECT_EQ(fourCharString(fourCharCode("sp78")), "sp78");
    EXPECT_EQ(fourCharString(0x80000000u), "");
    EXPECT_EQ(fanKey(1, "Tg"), "F1Tg");
}

TEST(SmcDecode, ValueTypes) {
    struct Case {
        const char* type;
        std::vector<std::uint8_t> bytes;
        double value;
    };
    // The fixed-point types are big-endian: 0x1F40 is 8000, and 8000 / 4 = 2000; 0x2D80 is 11648,
    // and 11648 / 256 = 45.5. The float is little-endian: these bytes are 0x44FA0000.
    const Case cases[] = {
        {"fpe2", {0x1F, 0x40}, 2000},
        {"sp78", {0x2D, 0x80}, 45.5},
        {"sp78", {0xFF, 0x80}, -0.5},
        {"fp2e", {0x40, 0x00}, 1.0},
        {"flt ", {0x00, 0x00, 0xFA, 0x44}, 2000.0},
        {"ui8 ", {0x00, 0x00, 0xFA, 0x44}, 2000.0}, // unknown types read as float
        {"fpe2", {0x1F, 0x43}, 2000},               // the two fraction bits are dropped
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(decodeSmcValue(fourCharCode(c.type), c.bytes), c.value) << c.type;
}

TEST(SmcDecode, Ranges) {
    // The limits themselves are out of range, while zero is a valid fan value. Fractions are cut,
    // not rounded.
    EXPECT_FALSE(validTemperature(150.0));
    EXPECT_FALSE(validTemperature(-40.0));
    EXPECT_FALSE(validTemperature(NAN));
    EXPECT_EQ(validTemperature(149.9), 149.9);
    EXPECT_FALSE(validFanSpeed(100));
    EXPECT_FALSE(validFanSpeed(9000));
    EXPECT_EQ(validFanSpeed(8999.9), 8999);
    EXPECT_FALSE(validFanValue(20000));
    EXPECT_EQ(validFanValue(19999.5), 19999);
    EXPECT_EQ(validFanValue(0), 0);
    EXPECT_FALSE(validFanValue(-1));
    EXPECT_FALSE(validFanValue(NAN));
}
