/*
 * Answers two questions about the file system that holds a path, each with a single system call
 * and nothing kept between calls: how large and how full it is, and whether its type is one the
 * kernel makes up.
 */
#include "platform/files/VolumeSpace.h"

#include <linux/magic.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>

namespace ovra {

std::optional<VolumeSpace> volumeSpace(const std::filesystem::path& path) {
    struct statvfs sv;
    if (path.empty() || ::statvfs(path.c_str(), &sv) != 0) return std::nullopt;
    // The block counts are in units of f_frsize; f_bsize stands in only when that is 0. With a
    // unit of 4096, 1000 blocks give 4096000 bytes.
    const auto unit = static_cast<std::int64_t>(sv.f_frsize ? sv.f_frsize : sv.f_bsize);
    VolumeSpace v;
    v.total = static_cast<std::int64_t>(sv.f_blocks) * unit;
    v.free = static_cast<std::int64_t>(sv.f_bfree) * unit;
    v.available = static_cast<std::int64_t>(sv.f_bavail) * unit;
    return v;
}

bool isPseudoFileSystem(const std::filesystem::path& path) {
    struct statfs sf;
    // A path that cannot be queried counts as an ordinary file system.
    if (::statfs(path.c_str(), &sf) != 0) return false;
    switch (static_cast<unsigned long>(sf.f_type)) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case DEVPTS_SUPER_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case BPF_FS_MAGIC:
    case PSTOREFS_MAGIC:
    case EFIVARFS_MAGIC:
    case 0x62656570: // configfs
    case 0x19800202: // mqueue
    case BINFMTFS_MAGIC:
    case AUTOFS_SUPER_MAGIC:
    case HUGETLBFS_MAGIC:
    case SELINUX_MAGIC:
    case SMACK_MAGIC:
    case NSFS_MAGIC:
    case 0x65735543: // fusectl
        return true;
    default: return false;
    }
}

} // namespace ovra
