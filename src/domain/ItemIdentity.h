#pragma once
#include <cstdint>

namespace ovra {

// What tells one file apart from another put in its place: the item itself (never what a link
// points to), its device and inode, its length and whether it is a plain file.
struct ItemIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    bool regular = false;

    friend bool operator==(const ItemIdentity&, const ItemIdentity&) = default;
};

} // namespace ovra
