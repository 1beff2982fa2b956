#pragma once
// The user-visible mounted volumes: disk-backed file systems from /proc/self/mounts (no
// pseudo, loop, snap or boot partitions; one entry per device), with the disk behind each
// and whether that disk is internal. Root injectable; capacity is read by the caller.
#include <filesystem>
#include <string>
#include <vector>

namespace ovra {

struct MountedVolume {
    std::filesystem::path mountPoint;
    std::string device; // "/dev/nvme0n1p2"
    std::string fsType;
    std::string label; // file-system label, empty when none
    std::string disk;  // the whole disk behind it ("nvme0n1"), empty when unknown
    bool isInternal = false;
};

class MountedVolumes {
public:
    explicit MountedVolumes(std::filesystem::path root = "/");
    std::vector<MountedVolume> list() const;
    // Unescapes the octal escapes of /proc/self/mounts ("\040" for a space).
    static std::string unescape(std::string_view field);

private:
    std::string diskOf(const std::string& blockName) const;
    std::filesystem::path root_;
};

} // namespace ovra
