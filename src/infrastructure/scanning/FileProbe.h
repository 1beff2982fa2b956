#pragma once
// What opening a file of a shared size tells: its identity, the space it takes, when it last
// changed and a fast hash of its head, tail and size.
#include "common/Dates.h"

#include <cstdint>

namespace ovra {

class ReadOnlyFile;

struct FileProbe {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t partial = 0;
    std::int64_t allocated = 0;
    WallTime modified{}; // the epoch when there is none (kept small: one probe a file of a shared size)
    bool ok = false;

    // Head, tail (files above `tailFrom`, at least twice the window) and size, through a fast
    // hash: a shared result only sends the files on to the full hash. False when the file is
    // not open or no longer has `size`.
    static bool take(ReadOnlyFile file, std::int64_t size, std::int64_t tailFrom, FileProbe& out);
};

} // namespace ovra
