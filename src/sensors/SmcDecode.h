#pragma once
// Decoding of system-management-controller keys and values: four-character codes, the value
// types "flt ", "fpe2", "fp2e", "sp78", and the validity ranges of temperatures and fans.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace ovra::sensors {

// First four bytes of the key's UTF-8 form, first byte most significant; "" gives 0.
std::uint32_t fourCharCode(std::string_view key);
// The four bytes of a code as ASCII text, most significant first; empty when not ASCII.
std::string fourCharString(std::uint32_t code);

// The value of the first bytes of a read block by its type code (unknown types as "flt ").
double decodeSmcValue(std::uint32_t dataType, std::span<const std::uint8_t> bytes);

// -40 < t < 150.
std::optional<double> validTemperature(double celsius);
// 100 < rpm < 9000, truncated toward zero.
std::optional<int> validFanSpeed(double rpm);
// 0 <= rpm < 20000, truncated toward zero (targets, minimums, maximums).
std::optional<int> validFanValue(double rpm);

// Fan keys: "F<index><suffix>" with suffix "Ac", "Tg", "Mn" or "Mx".
std::string fanKey(int index, std::string_view suffix);

} // namespace ovra::sensors
