/*
 * Lists mounted disk volumes by joining the kernel's mount table with the label links under /dev
 * and the device tree under /sys. Each mount line is filtered by device, file system and mount
 * point, then reduced to its kernel block name, which is the key for both the label and the disk
 * lookup. Missing labels or sysfs entries leave fields at their defaults instead of dropping the
 * volume.
 */
#include "platform/files/MountedVolumes.h"

#include "common/Text.h"
#include "platform/kernel/SysFiles.h"

#include <map>
#include <set>

namespace ovra {

using namespace sysfiles;

MountedVolumes::MountedVolumes(std::filesystem::path root) : root_(std::move(root)) {}

std::string MountedVolumes::unescape(std::string_view f) {
    std::string out;
    for (std::size_t i = 0; i < f.size(); ++i) {
        // A first digit of at most 3 keeps the value within one byte (\377 is 255). \040 gives
        // 0*64 + 4*8 + 0 = 32, a space; a backslash without three such digits is copied as it
        // stands.
        if (f[i] == '\\' && i + 3 < f.size() && f[i + 1] >= '0' && f[i + 1] <= '3' && f[i + 2] >= '0' && f[i + 2] <= '7' &&
            f[i + 3] >= '0' && f[i + 3] <= '7') {
            out.push_back(static_cast<char>((f[i + 1] - '0') * 64 + (f[i + 2] - '0') * 8 + (f[i + 3] - '0')));
            i += 3;
        } else {
            out.push_back(f[i]);
        }
    }
    return out;
}

// Walks down from a block device to the whole disk, one layer per round: an encrypted volume dm-0
// whose slave is nvme0n1p2 continues there and ends at nvme0n1. Only the first slave is followed,
// so a volume spanning several disks reports one of them. Empty when sysfs lacks the device or
// eight rounds don't reach a disk.
std::string MountedVolumes::diskOf(const std::string& blockName) const {
    std::string name = blockName;
    for (int depth = 0; depth < 8; ++depth) {
        const auto cls = under(root_, "/sys/class/block/" + name);
        std::error_code ec;
        if (!std::filesystem::exists(cls, ec)) return {};
        // A mapped device (encryption, LVM) stands on the device in its slaves folder.
        const auto slaves = listNames(cls / "slaves");
        if (!slaves.empty()) {
            name = slaves.front();
            continue;
        }
        if (std::filesystem::exists(cls / "partition", ec)) {
            // The class entry is a link into the device tree, where a partition's folder lies
            // inside its disk's: .../nvme0n1/nvme0n1p2 yields nvme0n1.
            auto parent = std::filesystem::canonical(cls, ec).parent_path();
            if (ec) return {};
            return parent.filename().string();
        }
        return name;
    }
    return {};
}

std::vector<MountedVolume> MountedVolumes::list() const {
    static const std::set<std::string> diskFileSystems = {"ext2",     "ext3",    "ext4",     "btrfs", "xfs",    "f2fs", "jfs",
                                                          "reiserfs", "zfs",     "bcachefs", "vfat",  "exfat",  "ntfs", "ntfs3",
                                                          "fuseblk",  "hfsplus", "apfs",     "udf",   "iso9660"};
    std::vector<MountedVolume> out;
    auto text = readSmall(under(root_, "/proc/self/mounts"), 4u << 20);
    if (!text) return out;
    // Labels by device from /dev/disk/by-label.
    std::map<std::string, std::string> labels;
    const auto byLabel = under(root_, "/dev/disk/by-label");
    for (const auto& l : listNames(byLabel)) {
        std::error_code ec;
        auto target = std::filesystem::read_symlink(byLabel / l, ec);
        // Keyed by the last part of the link target, so ../../sda1 is stored under sda1, the form
        // `block` has below.
        if (!ec) labels[target.filename().string()] = sanitizeUtf8(unescape(l));
    }
    std::set<std::string> devices;
    for (auto line : lines(*text)) {
        const auto f = fields(line);
        if (f.size() < 3) continue;
        MountedVolume v;
        v.device = unescape(f[0]);
        v.mountPoint = unescape(f[1]);
        v.fsType = std::string(f[2]);
        if (!startsWith(v.device, "/dev/") || startsWith(v.device, "/dev/loop")) continue;
        if (!diskFileSystems.count(v.fsType)) continue;
        const std::string mp = v.mountPoint.string();
        // Firmware and boot partitions and snap images are not the user's volumes.
        if (mp == "/boot" || startsWith(mp, "/boot/") || mp == "/efi" || startsWith(mp, "/snap/") ||
            startsWith(mp, "/var/snap/") || startsWith(mp, "/var/lib/"))
            continue;
        // Comes after the filters, so a skipped mount doesn't use up its device: the first mount
        // that passes them is the one listed.
        if (!devices.insert(v.device).second) continue; // btrfs subvolumes and bind mounts
        std::error_code ec;
        // Resolves links such as /dev/mapper names to the kernel's own name (dm-0), which sysfs
        // uses; if that fails, the last part of the device path serves.
        auto resolved = std::filesystem::canonical(under(root_, v.device), ec);
        const std::string block = ec ? std::filesystem::path(v.device).filename().string() : resolved.filename().string();
        if (auto it = labels.find(block); it != labels.end()) v.label = it->second;
        v.disk = diskOf(block);
        if (!v.disk.empty()) {
            const auto sysDisk = under(root_, "/sys/block/" + v.disk);
            const bool removable = readInt(sysDisk / "removable").value_or(0) != 0;
            auto devPath = std::filesystem::canonical(sysDisk, ec);
            const bool usb = !ec && devPath.string().find("/usb") != std::string::npos;
            // USB disks often report removable as 0, so the device path is checked too. With no
            // disk found, this is skipped and the volume counts as not internal.
            v.isInternal = !removable && !usb;
        }
        out.push_back(std::move(v));
    }
    return out;
}

} // namespace ovra
