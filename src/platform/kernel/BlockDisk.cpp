/*
 * Describes one disk from its sysfs folder: attribute files fill the optional fields, each left
 * unset when unreadable, and the bus is worked out from the resolved device path and the disk's
 * name.
 */
#include "platform/kernel/BlockDisk.h"

#include "common/Text.h"
#include "platform/kernel/SysFiles.h"

namespace ovra {

using namespace sysfiles;

std::optional<BlockDisk> BlockDisk::read(const std::filesystem::path& root, const std::string& name) {
    // The name becomes part of a path, so it must be a single component: "sda" passes, "../sda"
    // does not.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) return std::nullopt;
    const auto dir = under(root, "/sys/block/" + name);
    std::error_code ec;
    if (!std::filesystem::exists(dir, ec)) return std::nullopt;
    BlockDisk d;
    d.name = name;
    if (const auto r = readInt(dir / "queue/rotational")) d.rotational = *r != 0;
    if (const auto m = readLine(dir / "device/model")) {
        const auto model = std::string(trimAscii(*m));
        if (!model.empty()) d.model = model;
    }
    if (const auto discard = readUInt(dir / "queue/discard_max_bytes")) d.discards = *discard > 0;
    // The device path tells how the disk hangs off the machine; a USB bridge comes first,
    // whatever protocol runs over it.
    const auto resolved = std::filesystem::canonical(dir, ec);
    // When the path cannot be resolved, the name alone decides. The order matters: a SATA disk is
    // also called "sda", so "/ata" has to be tested before the "sd" prefix.
    const std::string path = ec ? std::string() : resolved.string();
    if (path.find("/usb") != std::string::npos)
        d.bus = DiskBus::usb;
    else if (startsWith(name, "nvme"))
        d.bus = DiskBus::nvme;
    else if (startsWith(name, "mmcblk"))
        d.bus = DiskBus::mmc;
    else if (startsWith(name, "vd") || path.find("/virtio") != std::string::npos)
        d.bus = DiskBus::virtio;
    else if (path.find("/ata") != std::string::npos)
        d.bus = DiskBus::ata;
    else if (startsWith(name, "sd"))
        d.bus = DiskBus::scsi;
    return d;
}

} // namespace ovra
