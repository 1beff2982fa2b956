#pragma once
// The mounts the process sees, from /proc/self/mountinfo: bind mounts included, since a bind
// mount is a mount of its own for rename(2), and so for which Trash an item belongs to.
// The root is injectable so tests can present any folder as a mount.
#include <filesystem>
#include <string_view>
#include <vector>

namespace ovra {

class MountTable {
public:
    // Reads <root>/proc/self/mountinfo now; an unreadable file gives a table holding only "/".
    explicit MountTable(const std::filesystem::path& root = "/");
    // Parses the text of a mountinfo file.
    static MountTable fromText(std::string_view text);

    // The mount point of the mount holding `path` (absolute, standardized): the longest mount
    // point it equals or lies below; of two mounts on one point, the later one (it hides the
    // earlier). "/" when none matches.
    std::filesystem::path mountPointOf(const std::filesystem::path& path) const;

    const std::vector<std::filesystem::path>& mountPoints() const { return mountPoints_; }

private:
    struct Empty {};
    explicit MountTable(Empty) {}
    std::vector<std::filesystem::path> mountPoints_;
};

} // namespace ovra
