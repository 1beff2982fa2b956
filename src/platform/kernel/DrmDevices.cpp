/*
 * Lists graphics cards by walking the DRM class folder and reading the attribute files of the
 * device behind each card. Every call reads afresh, and an attribute that is missing leaves its
 * field empty, unset or 0 without dropping the card.
 */
#include "platform/kernel/DrmDevices.h"

#include "common/Text.h"
#include "platform/kernel/SysFiles.h"

#include <charconv>

namespace ovra {

using namespace sysfiles;

DrmDevices::DrmDevices(std::filesystem::path root) : root_(std::move(root)) {}

namespace {
// Gives 0 when the file is missing or holds no hex number. The prefix is cut because from_chars
// does not accept it: "0x1002" is read as "1002", giving 4098.
std::uint32_t hexId(const std::filesystem::path& p) {
    auto line = readLine(p);
    if (!line) return 0;
    std::string_view v = *line;
    if (startsWith(v, "0x")) v.remove_prefix(2);
    std::uint32_t out = 0;
    std::from_chars(v.data(), v.data() + v.size(), out, 16);
    return out;
}
} // namespace

std::vector<DrmCard> DrmDevices::cards() const {
    std::vector<DrmCard> out;
    const auto base = under(root_, "/sys/class/drm");
    for (const auto& name : listNames(base)) {
        // Connectors ("card0-eDP-1") and render nodes are not cards.
        if (!startsWith(name, "card") || name.find('-') != std::string::npos) continue;
        const auto dev = base / name / "device";
        std::error_code ec;
        if (!std::filesystem::exists(dev, ec)) continue;
        DrmCard c;
        c.card = name;
        // One read of uevent yields both the driver and the slot; 7 and 14 are the lengths of the
        // prefixes cut off.
        if (auto uevent = readSmall(dev / "uevent", 64u << 10)) {
            for (auto line : lines(*uevent)) {
                if (startsWith(line, "DRIVER="))
                    c.driver = std::string(line.substr(7));
                else if (startsWith(line, "PCI_SLOT_NAME="))
                    c.pciSlot = std::string(line.substr(14));
            }
        }
        // Without a DRIVER line, the last component of the driver link's target names the driver.
        if (c.driver.empty()) {
            auto target = std::filesystem::read_symlink(dev / "driver", ec);
            if (!ec) c.driver = target.filename().string();
        }
        c.vendorId = hexId(dev / "vendor");
        c.deviceId = hexId(dev / "device");
        c.productName = sanitizeUtf8(readLine(dev / "product_name").value_or(""));
        if (auto v = readInt(dev / "gpu_busy_percent")) c.busyPercent = static_cast<double>(*v);
        c.vramUsed = readInt(dev / "mem_info_vram_used");
        c.vramTotal = readInt(dev / "mem_info_vram_total");
        c.gttUsed = readInt(dev / "mem_info_gtt_used");
        out.push_back(std::move(c));
    }
    return out;
}

} // namespace ovra
