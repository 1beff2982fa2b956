#pragma once
// Which of several equal files a user keeps, as both the duplicate and the look-alike
// picture scans choose it: a name not marked as a copy ("副本", "copy", "(1)", ...) before one
// that is, then the shallower path, then the older file (a copy is usually made after its
// original), then the shorter path as a user reads it, then the first by its bytes.
#include "common/Dates.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace ovra {

struct KeptCopyRank {
    bool copyMarked = false;
    std::size_t depth = 0;  // components of the path
    WallTime modified;      // an unknown age counts as the newest
    std::size_t length = 0; // user-perceived characters
    std::string path;

    static KeptCopyRank of(std::string path, std::optional<WallTime> modified);

    // True when `a` is the better copy to keep.
    friend bool operator<(const KeptCopyRank& a, const KeptCopyRank& b);

    // A file name that says it is a copy of another: a copy word of a common language
    // ("副本", "Copy of", "- Kopie", "(copy)"), case-insensitive and as a whole word in
    // alphabetic scripts, or a number in brackets just before the extension ("photo (1).jpg",
    // "photo(2).jpg").
    static bool isCopyMarkedName(std::string_view fileName);
    // User-perceived characters of a path's text (grapheme clusters; invalid bytes count one each).
    static std::size_t perceivedLength(std::string_view path);
};

} // namespace ovra
