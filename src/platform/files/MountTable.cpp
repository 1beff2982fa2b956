/*
 * Turns the text of a mountinfo file into a list of mount points and finds the one that governs a
 * path. Construction reads the file and hands its text to the parser; lookups then scan the stored
 * list, so mounts made later don't show up in an existing table.
 */
#include "platform/files/MountTable.h"

#include "common/AtomicFile.h"
#include "common/Paths.h"
#include "platform/files/MountedVolumes.h"
#include "platform/kernel/SysFiles.h"

namespace ovra {

namespace fs = std::filesystem;

MountTable::MountTable(const fs::path& root) {
    const auto text = readFile(sysfiles::under(root, "/proc/self/mountinfo"), 4 << 20);
    *this = fromText(text ? std::string_view(*text) : std::string_view());
}

MountTable MountTable::fromText(std::string_view text) {
    // The Empty tag picks the constructor that reads nothing; the public one calls this function
    // and would recurse without end.
    MountTable table{Empty{}};
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // "36 35 98:0 /mnt1 /mnt/parent rw,noatime master:1 - ext3 /dev/root rw": the fifth
        // field is the mount point, with octal escapes.
        std::string_view field;
        for (int i = 0; i < 5 && !line.empty(); ++i) {
            const auto space = line.find(' ');
            field = line.substr(0, space);
            line = space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
            // Blanks the first four fields, so a line that ends before the fifth leaves `field`
            // empty and is skipped below.
            if (i < 4) field = {};
        }
        if (field.empty() || field.front() != '/') continue;
        table.mountPoints_.push_back(standardized(MountedVolumes::unescape(field)));
    }
    if (table.mountPoints_.empty()) table.mountPoints_.emplace_back("/");
    return table;
}

fs::path MountTable::mountPointOf(const fs::path& path) const {
    const fs::path p = standardized(path);
    fs::path best = "/";
    std::size_t bestLength = 0;
    for (const auto& point : mountPoints_) {
        if (!isSameOrInside(p, point)) continue;
        const std::size_t length = point.native().size();
        // With /, /mnt and /mnt/usb in the table, /mnt/usb/a matches all three and the longest
        // wins; >= lets a later mount on the same point replace an earlier one.
        if (length >= bestLength) {
            best = point;
            bestLength = length;
        }
    }
    return best;
}

} // namespace ovra
