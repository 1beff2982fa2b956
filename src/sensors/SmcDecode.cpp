/*
 * Converts between key text and 32-bit codes, turns raw value bytes into numbers by their type
 * code, and filters the results by range. A value is decoded first and range-checked after, so
 * decodeSmcValue() itself rejects nothing.
 */
#include "sensors/SmcDecode.h"

#include "common/Format.h"

#include <cmath>
#include <cstring>

namespace ovra::sensors {

std::uint32_t fourCharCode(std::string_view key) {
    std::uint32_t code = 0;
    // A key under four bytes is not padded: "A" gives 65, not 65 << 24.
    for (std::size_t i = 0; i < key.size() && i < 4; ++i) code = code * 256 + static_cast<std::uint8_t>(key[i]);
    return code;
}

std::string fourCharString(std::uint32_t code) {
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i) {
        const auto b = static_cast<unsigned char>((code >> (8 * (3 - i))) & 0xFF);
        if (b > 0x7F) return {};
        out[static_cast<std::size_t>(i)] = static_cast<char>(b);
    }
    return out;
}

double decodeSmcValue(std::uint32_t dataType, std::span<const std::uint8_t> bytes) {
    // Missing bytes count as zero, so a short block still decodes.
    std::uint8_t b[4] = {};
    for (std::size_t i = 0; i < 4 && i < bytes.size(); ++i) b[i] = bytes[i];
    const std::string type = fourCharString(dataType);
    // The shift drops the two fraction bits: 12 C2 is 4802, giving 1200.
    if (type == "fpe2") return static_cast<double>(static_cast<std::uint16_t>(b[0] * 256 + b[1]) >> 2);
    if (type == "fp2e") return static_cast<double>(b[0] * 256 + b[1]) * 6.103515625e-5;
    // The 16-bit signed cast keeps negative values: E7 80 becomes -6272, times 1/256 is -24.5.
    if (type == "sp78")
        return static_cast<double>(static_cast<std::int16_t>(static_cast<std::uint16_t>(b[0] << 8 | b[1]))) * 0.00390625;
    // Floats are taken lowest byte first, unlike the fixed-point types above.
    const std::uint32_t bits = static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
                               static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return static_cast<double>(f);
}

std::optional<double> validTemperature(double celsius) {
    // Written as a negated range so that NaN, which fails every comparison, is rejected too.
    if (!(celsius > -40.0 && celsius < 150.0)) return std::nullopt;
    return celsius;
}

std::optional<int> validFanSpeed(double rpm) {
    if (!(rpm > 100.0 && rpm < 9000.0)) return std::nullopt;
    return static_cast<int>(std::trunc(rpm));
}

// Unlike validFanSpeed(), zero passes here.
std::optional<int> validFanValue(double rpm) {
    if (!(rpm >= 0.0 && rpm < 20000.0)) return std::nullopt;
    return static_cast<int>(std::trunc(rpm));
}

std::string fanKey(int index, std::string_view suffix) { return "F" + formatInt(index) + std::string(suffix); }

} // namespace ovra::sensors
