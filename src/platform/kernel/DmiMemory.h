#pragma once
// Memory modules from the firmware's SMBIOS tables (type 17 entries under
// /sys/firmware/dmi/entries, readable by root only). Root injectable.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ovra {

struct MemoryModule {
    std::string type;         // "DDR4", "LPDDR5", ... empty when unknown
    std::string speed;        // "3200 MT/s", empty when unknown
    std::string size;         // "16 GB", "Empty" for an empty slot
    std::string manufacturer; // as the firmware gives it
};

class DmiMemory {
public:
    explicit DmiMemory(std::filesystem::path root = "/");
    // Nothing when the tables cannot be read (an unprivileged user).
    std::optional<std::vector<MemoryModule>> modules() const;
    // One raw type-17 structure (formatted area and its strings).
    static std::optional<MemoryModule> parseType17(std::span<const std::uint8_t> raw);

private:
    std::filesystem::path root_;
};

} // namespace ovra
