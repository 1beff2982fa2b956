/*
 * Asks the kernel where a file lives and compares two such answers. Every lookup runs through
 * statxIdentity, and the callers differ only in the folder the name starts from and in whether a
 * link at the end is followed. The mount-only lookups take the full file identity and keep its
 * mount part. A failed lookup gives an empty result.
 */
#include "common/MountIdentity.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace ovra {

namespace {

std::optional<FileIdentity> statxIdentity(int dirFd, const char* name, int flags) {
    struct statx sx {};
    if (::statx(dirFd, name, flags, STATX_BASIC_STATS | STATX_MNT_ID, &sx) == 0) {
        FileIdentity id{{::makedev(sx.stx_dev_major, sx.stx_dev_minor), std::nullopt}, static_cast<ino_t>(sx.stx_ino)};
        // The kernel sets this bit only when it filled the field; otherwise the zero left there
        // would later be compared as a real mount id.
        if (sx.stx_mask & STATX_MNT_ID) id.mount.mountId = sx.stx_mnt_id;
        return id;
    }
    // No statx (an old kernel or a filtering sandbox): device and inode only.
    struct stat st {};
    // Any statx failure arrives here, a missing file included; that case fails again and yields
    // the empty result.
    if (::fstatat(dirFd, name, &st, flags) != 0) return std::nullopt;
    return FileIdentity{{st.st_dev, std::nullopt}, st.st_ino};
}

} // namespace

std::optional<MountIdentity> MountIdentity::of(int fd) {
    const auto id = FileIdentity::of(fd);
    return id ? std::optional<MountIdentity>(id->mount) : std::nullopt;
}

std::optional<MountIdentity> MountIdentity::ofEntry(int folderFd, const char* name) {
    const auto id = FileIdentity::ofEntry(folderFd, name);
    return id ? std::optional<MountIdentity>(id->mount) : std::nullopt;
}

bool sameMount(const MountIdentity& a, const MountIdentity& b) {
    if (a.device != b.device) return false;
    // An unknown id matches any other, so this is not transitive: on one device, 5 matches unknown
    // and unknown matches 7, yet 5 does not match 7.
    return !a.mountId || !b.mountId || *a.mountId == *b.mountId;
}

std::optional<FileIdentity> FileIdentity::of(int fd) { return statxIdentity(fd, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW); }

std::optional<FileIdentity> FileIdentity::ofEntry(int folderFd, const char* name) {
    return statxIdentity(folderFd, name, AT_SYMLINK_NOFOLLOW);
}

std::optional<FileIdentity> FileIdentity::ofPath(const char* path) { return statxIdentity(AT_FDCWD, path, 0); }

bool sameFile(const FileIdentity& a, const FileIdentity& b) { return a.inode == b.inode && sameMount(a.mount, b.mount); }

} // namespace ovra
