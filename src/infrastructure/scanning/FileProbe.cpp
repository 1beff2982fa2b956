/*
 * Condenses an open file into one FileProbe. Head and tail bytes share one stack buffer that is
 * hashed with the size as seed, and the identity, allocation and time come from the same open
 * file. `ok` is set last, after the other fields.
 */
#include "infrastructure/scanning/FileProbe.h"

#include "infrastructure/scanning/DuplicatesScanner.h"
#include "infrastructure/scanning/FastHash.h"
#include "platform/files/ReadOnlyFile.h"

#include <algorithm>

namespace ovra {

bool FileProbe::take(ReadOnlyFile file, std::int64_t size, std::int64_t tailFrom, FileProbe& out) {
    if (!file.isOpen() || file.size() != size) return false;
    constexpr auto window = static_cast<std::size_t>(DuplicatesScanner::headTailLength);
    unsigned char buffer[2 * window];
    std::size_t filled = 0;
    if (const long n = file.readAt(buffer, window, 0); n > 0) filled = static_cast<std::size_t>(n);
    // Strictly above two windows, the tail cannot overlap the head; smaller files are hashed by
    // head and size alone.
    if (size > std::max(tailFrom, 2 * DuplicatesScanner::headTailLength)) {
        if (const long n = file.readAt(buffer + filled, window, size - DuplicatesScanner::headTailLength); n > 0)
            filled += static_cast<std::size_t>(n);
    }
    out.partial = fastHash64(buffer, filled, static_cast<std::uint64_t>(size));
    out.device = file.device();
    out.inode = file.inode();
    out.allocated = file.allocatedSize();
    out.modified = file.modified().value_or(WallTime{});
    out.ok = true;
    return true;
}

} // namespace ovra
