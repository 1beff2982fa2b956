#pragma once
// Where an open file lives: its device and, where the kernel reports it, its mount id. Two
// places on one device may still be two mounts (a bind mount keeps the device), so every
// "is this still the same folder / the same file system" check compares both.
#include <cstdint>
#include <optional>
#include <sys/types.h>

namespace ovra {

struct MountIdentity {
    dev_t device = 0;
    std::optional<std::uint64_t> mountId;

    // The descriptor's own identity (statx with STATX_MNT_ID, else fstat without a mount id).
    static std::optional<MountIdentity> of(int fd);
    // The entry `name` inside the folder `folderFd`, never following a link at the end.
    static std::optional<MountIdentity> ofEntry(int folderFd, const char* name);

    friend bool operator==(const MountIdentity&, const MountIdentity&) = default;
};

// Same device, and the same mount id when both are known.
bool sameMount(const MountIdentity& a, const MountIdentity& b);

// The same file on the same mount: device, inode and mount id (when both are known).
struct FileIdentity {
    MountIdentity mount;
    ino_t inode = 0;

    static std::optional<FileIdentity> of(int fd);
    static std::optional<FileIdentity> ofEntry(int folderFd, const char* name);
    // Follows links: the folder a path names now.
    static std::optional<FileIdentity> ofPath(const char* path);
};

bool sameFile(const FileIdentity& a, const FileIdentity& b);

} // namespace ovra
