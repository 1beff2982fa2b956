#pragma once
// NVMe controllers from /sys/class/nvme and their SMART / Health log (page 02h) through the
// admin-command ioctl of /dev/nvmeN, which needs read access to the device (root or the
// disk group). Roots are injectable; a fixture tree has no device to answer the ioctl.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace ovra {

struct NvmeController {
    std::string name; // "nvme0"
    std::string model;
    std::string serial;
    std::string firmware;
    std::vector<std::string> namespaces; // block devices: "nvme0n1"
    std::optional<bool> trim;            // a namespace accepts discards
};

class NvmeDevices {
public:
    explicit NvmeDevices(std::filesystem::path root = "/");
    std::vector<NvmeController> controllers() const;
    // The 512-byte log of the first controller that answers, in controller order.
    std::optional<std::array<std::uint8_t, 512>> readSmartLog() const;
    static std::optional<std::array<std::uint8_t, 512>> readSmartLog(const std::filesystem::path& device);

private:
    std::filesystem::path root_;
};

} // namespace ovra
