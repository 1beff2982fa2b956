#pragma once
// Deletes one file or folder tree as root without ever following a symbolic link: it walks
// down from an open descriptor of the deletable root, one component at a time, with
// descriptor-relative calls that refuse links, so a link planted below a root cannot
// redirect the removal. Sizes are measured through the same walk. Any thread; no state.
#include "common/OwnedFd.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ovra {

class HelperFileRemover {
public:
    explicit HelperFileRemover(std::vector<std::string> deletableRoots);

    const std::vector<std::string>& deletableRoots() const { return deletableRoots_; }
    bool isUnderDeletableRoot(std::string_view path) const;

    // An absolute, standardized path below a root (never a root itself): true when it and
    // everything below it is gone. A folder with an entry that could not be removed loses
    // its other entries and stays.
    bool safeRemove(std::string_view path) const;
    // Bytes the path occupies (st_blocks * 512): an entry's own size; for a folder its own
    // size plus every non-folder below it. 0 when it cannot be reached through the walk.
    std::int64_t allocatedSize(std::string_view path) const;

    // Removes one entry of a folder (recursively for a folder), never following a link.
    static bool removeEntry(int parentFD, const std::string& name);
    static std::int64_t allocatedSizeOfEntry(int parentFD, const std::string& name);

    // O_RDONLY | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC
    static const int walkingFlags;

private:
    struct Located {
        std::vector<OwnedFd> chain;  // root first; the last one is the entry's parent
        std::string name;
    };
    std::optional<Located> locate(std::string_view path) const;

    std::vector<std::string> deletableRoots_;
};

} // namespace ovra
