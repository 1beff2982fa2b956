#pragma once
// What sysfs says about one whole disk (/sys/block/<name>): how it is attached, whether it
// spins, its model and whether it takes discards. Below an injectable root; any thread.
#include <filesystem>
#include <optional>
#include <string>

namespace ovra {

enum class DiskBus { nvme, ata, usb, virtio, mmc, scsi, other };

struct BlockDisk {
    std::string name; // "nvme0n1", "sda"
    DiskBus bus = DiskBus::other;
    std::optional<bool> rotational;   // queue/rotational; none when unreadable
    std::optional<std::string> model; // device/model, trimmed; none when empty
    std::optional<bool> discards;     // queue/discard_max_bytes > 0; none when unreadable

    // Reads <root>/sys/block/<name>; none when the disk is not there.
    static std::optional<BlockDisk> read(const std::filesystem::path& root, const std::string& name);
};

} // namespace ovra
