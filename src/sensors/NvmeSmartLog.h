#pragma once
// The NVMe SMART / Health Information log page (02h, 512 bytes, little-endian) reduced to the
// seven figures the app shows.
#include <cstdint>
#include <span>

namespace ovra::sensors {

struct OvraNVMeSmart {
    std::uint32_t percentUsed = 0;      // byte 5; may exceed 100
    std::uint32_t availableSpare = 0;   // byte 3
    std::int32_t temperature = 0;       // bytes 1-2 Kelvin - 273; 0 when the log reports 0
    std::uint64_t powerOnHours = 0;     // bytes 128-135 (low half of the 16-byte counter)
    std::uint64_t dataUnitsWritten = 0; // bytes 48-55; one unit is 512,000 bytes
    std::uint64_t unsafeShutdowns = 0;  // bytes 144-151
    std::uint32_t criticalWarning = 0;  // byte 0
};

inline constexpr std::size_t kNvmeSmartLogSize = 512;

// False (record untouched) when fewer than 512 bytes are given.
bool parseNvmeSmartLog(std::span<const std::uint8_t> log, OvraNVMeSmart& out);

} // namespace ovra::sensors
