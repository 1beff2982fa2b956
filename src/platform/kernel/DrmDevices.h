#pragma once
// Graphics cards from DRM sysfs (/sys/class/drm/cardN) below an injectable root. Absent
// attributes stay absent; a machine without a GPU gives an empty list. Thread-safe.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace ovra {

struct DrmCard {
    std::string card;    // "card0"
    std::string driver;  // "amdgpu", "i915", "xe", "nouveau", "nvidia", ...
    std::string pciSlot; // "0000:03:00.0", empty for non-PCI devices
    std::uint32_t vendorId = 0, deviceId = 0;
    std::string productName;               // device/product_name when the driver offers it
    std::optional<double> busyPercent;     // gpu_busy_percent
    std::optional<std::int64_t> vramUsed;  // mem_info_vram_used, bytes
    std::optional<std::int64_t> vramTotal; // mem_info_vram_total, bytes
    std::optional<std::int64_t> gttUsed;   // mem_info_gtt_used, bytes (system memory in use)
};

class DrmDevices {
public:
    explicit DrmDevices(std::filesystem::path root = "/");
    std::vector<DrmCard> cards() const;

private:
    std::filesystem::path root_;
};

} // namespace ovra
