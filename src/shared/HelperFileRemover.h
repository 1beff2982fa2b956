#pragma once
// Deletes one file or folder tree as root without ever following a symbolic link or leaving
// the mount it started on: it walks down from an open descriptor of the deletable root, one
// component at a time, with descriptor-relative calls. Where the kernel has openat2, every
// step is resolved beneath its folder with links and mount crossings refused by the kernel;
// otherwise each folder is opened with O_NOFOLLOW and compared with its parent's device and
// mount id. Names ".", ".." and names holding a NUL are refused outright. Sizes are measured
// through the same walk. Any thread; no state beyond the configuration.
#include "common/MountIdentity.h"
#include "common/OwnedFd.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace ovra {

class HelperFileRemover {
public:
    // How each step of the walk is resolved. `kernel` uses openat2 and falls back to
    // `portable` when the kernel lacks it; `portable` is the O_NOFOLLOW + device/mount walk.
    enum class Resolution { kernel, portable };

    explicit HelperFileRemover(std::vector<std::string> deletableRoots, Resolution resolution = Resolution::kernel);

    const std::vector<std::string>& deletableRoots() const { return deletableRoots_; }
    bool isUnderDeletableRoot(std::string_view path) const;

    // An absolute, standardized path below a root (never a root itself): true when it and
    // everything below it is gone. A folder with an entry that could not be removed (or a
    // folder that is another mount) loses its other entries and stays. `folderOnly`: the path
    // was given with a trailing "/", so anything but a folder is refused (ENOTDIR); a file
    // swapped in for the folder later fails the folder's opening and removal as well.
    bool safeRemove(std::string_view path, bool folderOnly = false) const;
    // Bytes the path occupies (st_blocks * 512): an entry's own size; for a folder its own
    // size plus every non-folder below it on the same mount. 0 when it cannot be reached.
    std::int64_t allocatedSize(std::string_view path) const;

    // Removes one entry of a folder (recursively for a folder), never following a link and
    // never entering another mount.
    static bool removeEntry(int parentFD, const std::string& name, Resolution resolution = Resolution::kernel,
                            bool folderOnly = false);
    static std::int64_t allocatedSizeOfEntry(int parentFD, const std::string& name, Resolution resolution = Resolution::kernel);

    // Opens the folder `name` directly inside `parentFD` for the walk: no link, no "." or
    // "..", no slash or NUL in the name, and on the parent's mount. -1 with errno otherwise
    // (EXDEV for another mount).
    static int openFolderBeneath(int parentFD, std::string_view name, Resolution resolution);

    // Where a descriptor lives: its device and, where the kernel reports it, its mount id
    // (the one helper every mount check of both programs uses).
    using MountIdentity = ovra::MountIdentity;
    static std::optional<MountIdentity> mountIdentityOf(int fd) { return MountIdentity::of(fd); }
    // Same device, and the same mount id when both are known (a bind mount keeps the device).
    static bool sameMount(const MountIdentity& parent, const MountIdentity& child) { return ovra::sameMount(parent, child); }
    // A component the walk may use: not empty, ".", "..", and without "/" or NUL.
    static bool isPlainName(std::string_view name);

    // O_RDONLY | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC
    static const int walkingFlags;

private:
    struct Located {
        std::vector<OwnedFd> chain; // root first; the last one is the entry's parent
        std::string name;
    };
    std::optional<Located> locate(std::string_view path) const;

    std::vector<std::string> deletableRoots_;
    Resolution resolution_;
};

} // namespace ovra
